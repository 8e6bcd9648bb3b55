#include "social/gallery_image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/gallery/gallery_picker.h"
#include "platform/media/sprite.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "social/profile_screen.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace {
// Clears the corners outside the inscribed circle, with a one-pixel soft edge, so a photo sits in
// the round avatar frames as the built-in portraits do.
void RoundOff(ImageData& img) {
  const float r = std::min(img.width, img.height) / 2.0f;
  const float cx = img.width / 2.0f, cy = img.height / 2.0f;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      uint8_t& a = img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3];
      a = static_cast<uint8_t>(a * cover + 0.5f);
    }
}
}  // namespace

GalleryImage::GalleryImage() { RegisterHandler("PickImage", [this] { PickImage(); }); }

void GalleryImage::OnEnable() { GalleryPicker::Watch(); }

void GalleryImage::Update() {
  // A picture dropped onto the window while the profile is open is the photo too.
  if (std::string dropped = GalleryPicker::TakeUnclaimedDrop(); !dropped.empty()) UsePicture(dropped);
  if (pathPanel) {
    const bool want = GalleryPicker::awaitingTypedPath();
    if (pathPanel->activeSelf() != want) pathPanel->SetActive(want);
  }
}

void GalleryImage::OnDisable() {
  if (pathPanel) pathPanel->SetActive(false);
}

void GalleryImage::PickImage() {
  Ref<GalleryImage> self(this);
  const GalleryPermission permission = GalleryPicker::GetImageFromGallery(
      [self](const std::string& path) {
        if (path.empty()) return;
        if (GalleryImage* g = self.get()) g->UsePicture(path);
      },
      "Select a PNG image", "image/png");
  Log::Info(std::string("Permission result: ") + GalleryPermissionName(permission));
}

void GalleryImage::UsePicture(const std::string& path) {
  Ref<GalleryImage> self(this);
  // Every avatar slot is square: the photo's centred square is kept.
  GalleryPicker::LoadImageAsync(path, kMaxSide, true, [self](std::optional<ImageData> picture) {
    GalleryImage* g = self.get();
    if (!g || !picture) return;
    RoundOff(*picture);
    const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
    SpritePtr sprite = Sprite::Create(std::make_shared<Texture>(std::move(*picture)), Rect(0, 0, w, h), {0.5f, 0.5f},
                                      "gallery_photo");
    if (g->imageDisplay) g->imageDisplay->sprite = sprite;
    if (g->imageDisplay2) g->imageDisplay2->sprite = sprite;
    if (Sound_Manager* s = Sound_Manager::instance.get()) s->avatar = sprite;
    if (ProfileScreen* profile = g->GetComponent<ProfileScreen>()) profile->UploadToFirebase();
    ProfileScreen::SetSelectedAvatar(-1);
  });
}
