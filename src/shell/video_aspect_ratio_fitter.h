#pragma once
// Keeps a still picture of the video's first frame over the video until the video really plays,
// and sizes its own rectangle to the video's proportions inside its parent.
#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/media/video_player.h"
#include "platform/ui/ui.h"

enum class VideoAspectMode {
  FitInParent,     // the whole picture shows; bars where the proportions differ
  EnvelopeParent,  // the parent is covered; the picture's overflow is cut by a mask, if any
};

// The size of a rectangle of the given proportions (width / height) that fits inside or covers
// a parent of the given size. A parent or a proportion that is not positive gives the parent.
Vector2 FitAspect(Vector2 parent, float aspect, VideoAspectMode mode);

class VideoAspectRatioFitter : public Behaviour {
 public:
  VideoPlayer* videoPlayer = nullptr;
  Image* firstFrame = nullptr;
  VideoAspectMode aspectMode = VideoAspectMode::FitInParent;

  void Awake() override;
  // Registers for the start of playback, then starts it.
  void Start() override;
  // Follows the parent's size (a resized window, a rotated screen) once the video's is known.
  void LateUpdate() override;
  // Starts the video.
  void PlayVideoDelay();

 private:
  void OnVideoStarted();
  void Fit();
};
