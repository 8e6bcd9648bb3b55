#pragma once
// The console's files (console/ in the source tree), as bytes built into the program; the build
// writes their definitions (console/embed.cmake).
#include <cstddef>

namespace server::console {

struct EmbeddedFile {
  const char* name;  // "index.html", "console.js", ...
  const unsigned char* data;
  size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

}  // namespace server::console
