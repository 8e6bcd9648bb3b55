/*
 * Opens fonts on demand and keeps the most recently used ones open, up to kMaxOpen entries. Get
 * turns size and weight into one integer key and looks it up in map_, whose iterators point into
 * lru_: a hit moves to the front, a miss opens the files and may close the entry at the back. The
 * file paths are probed once per process and kept. Callers borrow the returned faces, since a
 * later Get or Clear can close them.
 */
#include "platform/render/font_cache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "platform/core/log.h"

namespace {

std::string Probe(std::initializer_list<const char*> candidates) {
  std::error_code ec;
  for (const char* c : candidates)
    if (std::filesystem::is_regular_file(c, ec)) return c;
  return {};
}

bool EnsureTtf() {
  // The static runs the start-up once, so a failure is remembered and logged once rather than
  // retried by each Get.
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    Log::Error(std::string("Font engine failed: ") + TTF_GetError());
    return false;
  }();
  return ok;
}

}  // namespace

FontCache& FontCache::Instance() {
  static auto* cache = new FontCache();  // fonts may be asked for during static destruction
  return *cache;
}

const std::string& FontCache::PrimaryFile(bool bold) {
  // Debian's font packages, and the layouts other distributions use.
  static const std::string regular = Probe({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                            "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                            "/usr/share/fonts/dejavu/DejaVuSans.ttf"});
  static const std::string boldFile = Probe({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                             "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
                                             "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"});
  // A missing bold file yields the regular path, and Get relies on that equality to know when to
  // embolden.
  return bold && !boldFile.empty() ? boldFile : regular;
}

const std::string& FontCache::FallbackFile() {
  static const std::string file = Probe({"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                         "/usr/share/fonts/wenquanyi/wqy-microhei/wqy-microhei.ttc",
                                         "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc"});
  return file;
}

FontCache::Faces FontCache::Get(int pixelSize, bool bold) {
  pixelSize = std::max(1, pixelSize);
  // Size 24 gives 48 for regular and 49 for bold, so no two requests share a key.
  int key = pixelSize * 2 + (bold ? 1 : 0);
  if (auto it = map_.find(key); it != map_.end()) {
    // Splicing relinks the node without moving it, so the iterator held in map_ stays valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->faces;
  }
  Faces f;
  if (!EnsureTtf()) return f;
  const std::string& primary = PrimaryFile(bold);
  if (primary.empty()) {
    static bool warned = false;
    if (!warned) Log::Error("No font found: install fonts-dejavu-core");
    warned = true;
    return f;
  }
  f.primary = TTF_OpenFont(primary.c_str(), pixelSize);
  if (!f.primary) {
    Log::Error("Font could not be opened: " + primary + ": " + TTF_GetError());
    return f;
  }
  // Without a bold file the regular face is emboldened.
  if (bold && PrimaryFile(true) == PrimaryFile(false)) TTF_SetFontStyle(f.primary, TTF_STYLE_BOLD);
  if (!FallbackFile().empty()) {
    f.fallback = TTF_OpenFontIndex(FallbackFile().c_str(), pixelSize, 0);
    if (f.fallback && bold) TTF_SetFontStyle(f.fallback, TTF_STYLE_BOLD);
  }
  lru_.push_front(Entry{key, f});
  map_[key] = lru_.begin();
  // The new entry sits at the front, out of reach of this eviction. The key is erased before
  // pop_back because old refers into that node.
  while (lru_.size() > kMaxOpen) {
    Entry& old = lru_.back();
    TTF_CloseFont(old.faces.primary);
    if (old.faces.fallback) TTF_CloseFont(old.faces.fallback);
    map_.erase(old.key);
    lru_.pop_back();
  }
  return f;
}

void FontCache::Clear() {
  for (auto& e : lru_) {
    TTF_CloseFont(e.faces.primary);
    if (e.faces.fallback) TTF_CloseFont(e.faces.fallback);
  }
  lru_.clear();
  map_.clear();
}
