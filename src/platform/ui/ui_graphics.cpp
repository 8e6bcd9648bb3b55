// Canvases, the scaler, graphics and the press feedback of controls.
#include <cmath>

#include "platform/ui/ui.h"

// ---------------------------------------------------------------- Canvas

bool Canvas::isRootCanvas() const {
  for (GameObject* g = gameObject() ? gameObject()->parentObject() : nullptr; g; g = g->parentObject())
    if (g->GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (GameObject* g = gameObject() ? gameObject()->parentObject() : nullptr; g; g = g->parentObject())
    if (auto* c = g->GetComponent<Canvas>()) root = c;
  return root;
}

float Canvas::scaleFactor() const {
  if (isRootCanvas()) return scaleFactor_;
  return const_cast<Canvas*>(this)->rootCanvas()->scaleFactor_;
}

int Canvas::EffectiveSortingOrder() {
  if (overrideSorting || isRootCanvas()) return sortingOrder;
  for (GameObject* g = gameObject()->parentObject(); g; g = g->parentObject())
    if (auto* c = g->GetComponent<Canvas>()) return c->EffectiveSortingOrder();
  return sortingOrder;
}

// ---------------------------------------------------------------- CanvasScaler

float CanvasScaler::ComputeScaleFactor(int screenW, int screenH) const {
  if (screenW <= 0 || screenH <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Interpolated in log space, so that a screen twice as wide and half as high at weight 0.5
  // keeps the scale at 1.
  float logW = std::log2(screenW / referenceResolution.x);
  float logH = std::log2(screenH / referenceResolution.y);
  float m = Mathf::Clamp01(matchWidthOrHeight);
  return std::exp2(logW + (logH - logW) * m);
}

// ---------------------------------------------------------------- Graphic, Image

Canvas* Graphic::canvas() const { return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr; }

bool Graphic::Raycast(Vector2 world) const { return gameObject() && transform().WorldRect().Contains(world); }

float Text::sizeScale = 1;

const SpritePtr& Image::DrawnSprite() const {
  if (!circle || !sprite) return sprite;
  if (roundOf_ != sprite) {
    roundOf_ = sprite;
    roundSprite_ = CircleSprite(sprite);
  }
  return roundSprite_;
}

void Image::SetNativeSize() {
  if (!sprite || !gameObject()) return;
  transform().SetSizeDelta(sprite->rect.size());
}

// ---------------------------------------------------------------- Selectable

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

Color Selectable::CurrentTint() const {
  if (transition != Transition::ColorTint) return Color::White();
  if (!interactable) return disabledColor;
  if (pressed_) return pressedColor;
  return normalColor;
}
