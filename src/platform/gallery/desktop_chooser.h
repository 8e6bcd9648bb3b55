#pragma once
// The desktop's file choosers, tried in order on a worker thread: the desktop portal (D-Bus),
// zenity, kdialog. Each blocks until the player answers or `stop` is set.
#include <atomic>
#include <string>

namespace desktop_chooser {

enum class Outcome { Picked, Cancelled, Unavailable };

struct Request {
  std::string title;
  std::string mimeType;  // "image/png"
  std::string which;     // "auto", "portal", "zenity", "kdialog" or "none"
};

// `path` is set when Picked.
Outcome Run(const Request& request, const std::atomic<bool>& stop, std::string& path);

// A file:// URI as a local path (percent-decoded); empty when it is no local file URI.
std::string PathFromFileUri(const std::string& uri);

}  // namespace desktop_chooser
