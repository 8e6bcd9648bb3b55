#pragma once
// The profile's gallery button: a picture file becomes the player's own photo, shown at once and
// uploaded as the avatar.
#include "platform/core/object.h"

class Image;

class GalleryImage : public Behaviour {
 public:
  Image* imageDisplay = nullptr;
  Image* imageDisplay2 = nullptr;
  // Shown while the pick waits for a typed path (no file chooser on this desktop).
  GameObject* pathPanel = nullptr;
  // Neither side of the picked picture exceeds this.
  static constexpr int kMaxSide = 256;

  GalleryImage();
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void PickImage();
  // The picture file at `path` as the own photo; nothing changes when it cannot be read.
  void UsePicture(const std::string& path);
};
