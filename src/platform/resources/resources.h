#pragma once
// Built-in resources (pictures, clips) by path below the asset folder, without extension:
// Resources::LoadSprite("Anime/Original/0"), Resources::LoadSprite("ui/panel").
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/media/sprite.h"

class Resources {
 public:
  static void SetRoot(const std::string& dir);
  static const std::string& root();
  // Cached; nullptr (and an error line) when the resource does not exist.
  static SpritePtr LoadSprite(const std::string& path);
  // `stream`: played from the file as it goes (long music), see Audio::LoadClip.
  static AudioClipPtr LoadClip(const std::string& path, bool stream = false);
  static std::string ReadText(const std::string& pathWithExtension);
  static void ClearCache();
  // Files (below the root, with extension) of the cached pictures whose pixels have been decoded.
  static std::vector<std::string> DecodedPictures();
};
