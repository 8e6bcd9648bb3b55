#include "social/gallery_image.h"

#include "platform/core/log.h"
#include "platform/gallery/gallery_picker.h"
#include "platform/media/sprite.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "social/profile_screen.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

GalleryImage::GalleryImage() { RegisterHandler("PickImage", [this] { PickImage(); }); }

void GalleryImage::Update() {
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
