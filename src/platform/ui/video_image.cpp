/*
 * Swaps the sprite only when the player has a texture and it differs.
 */
#include "platform/ui/video_image.h"

void VideoImage::LateUpdate() {
  VideoPlayer* p = player.get();
  if (p && p->texture() && p->texture() != sprite) sprite = p->texture();
}
