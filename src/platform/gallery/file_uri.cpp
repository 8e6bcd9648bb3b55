// A dropped or chosen file's URI as a path; the desktop chooser and the page's stand-in share it.
#include "platform/gallery/desktop_chooser.h"

#include <cctype>
#include <string>

namespace desktop_chooser {

std::string PathFromFileUri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.rfind(scheme, 0) != 0) return {};
  std::string rest = uri.substr(scheme.size());
  // "file://localhost/x" and "file:///x" name the same file; another host is not ours.
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') return {};
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  // A path with a NUL in it cannot be opened as named.
  if (out.find('\0') != std::string::npos) return {};
  return out;
}

}  // namespace desktop_chooser
