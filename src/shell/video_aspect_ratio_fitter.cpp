#include "shell/video_aspect_ratio_fitter.h"

#include <cmath>

Vector2 FitAspect(Vector2 parent, float aspect, VideoAspectMode mode) {
  if (!(parent.x > 0) || !(parent.y > 0) || !(aspect > 0) || !std::isfinite(aspect)) return parent;
  bool wider = aspect > parent.x / parent.y;  // the picture is wider than the parent
  bool fullWidth = mode == VideoAspectMode::FitInParent ? wider : !wider;
  if (fullWidth) return {parent.x, parent.x / aspect};
  return {parent.y * aspect, parent.y};
}

void VideoAspectRatioFitter::Awake() {
  RegisterHandler("PlayVideoDelay", [this] { PlayVideoDelay(); });
}

void VideoAspectRatioFitter::Start() {
  if (!videoPlayer) return;
  videoPlayer->started.AddListener([this] { OnVideoStarted(); }, this);
  PlayVideoDelay();
}

void VideoAspectRatioFitter::PlayVideoDelay() {
  if (videoPlayer) videoPlayer->Play();
}

void VideoAspectRatioFitter::OnVideoStarted() {
  if (firstFrame) firstFrame->gameObject()->SetActive(false);
  Fit();
}

void VideoAspectRatioFitter::LateUpdate() {
  if (videoPlayer && videoPlayer->height() > 0) Fit();
}

void VideoAspectRatioFitter::Fit() {
  if (!videoPlayer || videoPlayer->height() <= 0) return;
  Transform& t = transform();
  Transform* parent = t.parent();
  if (!parent) return;
  Rect pr = parent->rect();
  Vector2 size = FitAspect({pr.width, pr.height}, float(videoPlayer->width()) / float(videoPlayer->height()), aspectMode);
  t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  t.SetPivot({0.5f, 0.5f});
  t.SetAnchoredPosition({});
  t.SetSizeDelta(size);
}
