#pragma once
// An image that shows what a video player plays: the player's current frame becomes its sprite
// each frame, after the player's Update and before drawing. Until the first frame it shows
// whatever sprite it was given (or its colour).
#include "platform/media/video_player.h"
#include "platform/ui/ui.h"

class VideoImage : public Image {
 public:
  Ref<VideoPlayer> player;
  void LateUpdate() override;
};
