#include "platform/resources/resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/media/image_header.h"

namespace fs = std::filesystem;

namespace {

struct ResourceState {
  std::mutex mutex;
  std::string root;
  std::unordered_map<std::string, SpritePtr> sprites;
  std::unordered_map<std::string, std::string> files;  // sprite path -> its file, extension and all
  std::unordered_map<std::string, AudioClipPtr> clips;
  // Parsed sprites.json per folder (an empty object when the folder has none).
  std::unordered_map<std::string, nlohmann::json> borders;
};

ResourceState& S() {
  static auto* s = new ResourceState();
  return *s;
}

// Resource paths are relative, slash-separated names: nothing may climb out of the root.
bool SafeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

// A picture whose pixels are decoded when first drawn or read: start-up builds every screen's
// pictures but shows few of them (one theme background of five, one avatar of sixteen).
SpritePtr LazySprite(std::vector<uint8_t> bytes, int w, int h, const std::string& file, const std::string& name) {
  auto held = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  auto tex = std::make_shared<Texture>(w, h, [held, file]() -> ImageData {
    try {
      ImageData img = DecodeImage(*held);
      held->clear();
      held->shrink_to_fit();
      return img;
    } catch (const std::exception& e) {
      Log::Error("Resource could not be decoded: " + file + ": " + e.what());
      return {};
    }
  });
  return Sprite::Create(std::move(tex), Rect(0, 0, float(w), float(h)), {0.5f, 0.5f}, name);
}

fs::path Full(const std::string& rel) { return fs::path(S().root) / rel; }

// Border of a sprite from the sprites.json of its folder, scaled when the picture was made at
// another size than the one listed.
void ApplyBorder(Sprite& sprite, const std::string& relPath) {
  fs::path rel(relPath);
  std::string folder = rel.parent_path().generic_string();
  auto it = S().borders.find(folder);
  if (it == S().borders.end()) {
    nlohmann::json j = nlohmann::json::object();
    if (auto bytes = ReadBytes(Full(folder.empty() ? "sprites.json" : folder + "/sprites.json"))) {
      j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        Log::Warning("Unreadable sprite borders in " + (folder.empty() ? std::string() : folder + "/") + "sprites.json");
        j = nlohmann::json::object();
      }
    }
    it = S().borders.emplace(folder, std::move(j)).first;
  }
  auto e = it->second.find(rel.filename().string());
  if (e == it->second.end() || !e->is_object()) return;
  auto b = e->find("border");
  if (b == e->end() || !b->is_array() || b->size() != 4) return;
  float sx = 1, sy = 1;
  if (e->contains("w") && (*e)["w"].is_number() && (*e)["w"].get<float>() > 0) sx = sprite.rect.width / (*e)["w"].get<float>();
  if (e->contains("h") && (*e)["h"].is_number() && (*e)["h"].get<float>() > 0) sy = sprite.rect.height / (*e)["h"].get<float>();
  for (int i = 0; i < 4; ++i) {
    if (!(*b)[i].is_number()) return;
    sprite.border[i] = (*b)[i].get<float>() * (i % 2 == 0 ? sx : sy);
  }
}

}  // namespace

void Resources::SetRoot(const std::string& dir) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().root == dir) return;
  S().root = dir;
  S().sprites.clear();
  S().files.clear();
  S().clips.clear();
  S().borders.clear();
}

const std::string& Resources::root() { return S().root; }

SpritePtr Resources::LoadSprite(const std::string& path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (auto it = S().sprites.find(path); it != S().sprites.end()) return it->second;
  if (SafeRelative(path)) {
    for (const char* ext : {".png", ".jpg"}) {
      auto bytes = ReadBytes(Full(path + ext));
      if (!bytes) continue;
      try {
        std::string name = fs::path(path).filename().string();
        int w = 0, h = 0;
        SpritePtr sprite = ReadImageSize(bytes->data(), bytes->size(), w, h)
                               ? LazySprite(std::move(*bytes), w, h, path + ext, name)
                               : Sprite::FromImage(DecodeImage(*bytes), name);
        ApplyBorder(*sprite, path);
        S().sprites.emplace(path, sprite);
        S().files[path] = path + ext;
        return sprite;
      } catch (const std::exception& e) {
        Log::Error("Resource could not be decoded: " + path + ext + ": " + e.what());
        return nullptr;
      }
    }
  }
  Log::Error("Resource not found: " + path);
  return nullptr;
}

AudioClipPtr Resources::LoadClip(const std::string& path, bool stream) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const std::string key = stream ? path + "\n" : path;
  if (auto it = S().clips.find(key); it != S().clips.end()) return it->second;
  if (SafeRelative(path)) {
    for (const char* ext : {".wav", ".ogg"}) {
      fs::path full = Full(path + ext);
      std::error_code ec;
      if (!fs::is_regular_file(full, ec)) continue;
      AudioClipPtr clip = Audio::LoadClip(full.string(), stream);
      if (clip) S().clips.emplace(key, clip);
      return clip;
    }
  }
  Log::Error("Resource not found: " + path);
  return nullptr;
}

std::string Resources::ReadText(const std::string& pathWithExtension) {
  std::string root;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    root = S().root;
  }
  if (SafeRelative(pathWithExtension))
    if (auto bytes = ReadBytes(fs::path(root) / pathWithExtension)) return std::string(bytes->begin(), bytes->end());
  Log::Error("Resource not found: " + pathWithExtension);
  return {};
}

std::vector<std::string> Resources::DecodedPictures() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::vector<std::string> out;
  for (const auto& [path, sprite] : S().sprites)
    if (sprite && sprite->texture && sprite->texture->decoded()) out.push_back(S().files[path]);
  std::sort(out.begin(), out.end());
  return out;
}

void Resources::ClearCache() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().sprites.clear();
  S().files.clear();
  S().clips.clear();
  S().borders.clear();
}
