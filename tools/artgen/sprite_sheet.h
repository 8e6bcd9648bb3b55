#pragma once
// Collects the interface sprites: writes each PNG into the ui folder and remembers its size and
// 9-slice border for sprites.json. Generators may run on several threads at once.
#include <array>
#include <map>
#include <mutex>
#include <string>

class Canvas;

class SpriteSheet {
 public:
  // left, bottom, right, top in pixels; all 0 for a sprite that is not sliced.
  using Border = std::array<int, 4>;

  explicit SpriteSheet(std::string dir) : dir_(std::move(dir)) {}
  bool Add(const std::string& name, Canvas& canvas, Border border = {0, 0, 0, 0});
  bool WriteJson() const;

 private:
  struct Entry {
    int w, h;
    Border border;
  };
  std::string dir_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> sprites_;
};
