#include "gameplay/found_mark.h"

#include <algorithm>

void FoundMark::LateUpdate() {
  float shown = spot && spot->type == Image::Type::Filled ? std::clamp(spot->fillAmount * 3, 0.f, 1.f) : 0.f;
  if (ring) ring->color.a = shown;
  if (badge) badge->color.a = shown;
}
