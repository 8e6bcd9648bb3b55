#pragma once
// Fonts by pixel size and weight: DejaVu Sans, with WenQuanYi Micro Hei behind it for the glyphs
// DejaVu lacks (Chinese). Main thread only.
#include <list>
#include <string>
#include <unordered_map>

typedef struct _TTF_Font TTF_Font;

class FontCache {
 public:
  struct Faces {
    TTF_Font* primary = nullptr;
    TTF_Font* fallback = nullptr;  // may be null
  };
  static FontCache& Instance();

  // Open faces at this pixel size; primary is null when no font file was found.
  Faces Get(int pixelSize, bool bold);
  // The font files found on this system (empty when missing).
  static const std::string& PrimaryFile(bool bold);
  static const std::string& FallbackFile();
  // Closes every open face.
  void Clear();
  size_t openCount() const { return map_.size(); }

  static constexpr size_t kMaxOpen = 32;

 private:
  FontCache() = default;
  ~FontCache() = default;
  struct Entry {
    int key;
    Faces faces;
  };
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<int, std::list<Entry>::iterator> map_;
};
