// Scroll views: content dragged, wheeled or set by normalized position, kept inside its view.
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/screen.h"
#include "platform/ui/ui.h"

namespace {
float& Axis(Vector2& v, int a) { return a == 0 ? v.x : v.y; }
float Axis(const Rect& r, int a, bool max) {
  if (a == 0) return max ? r.xMax() : r.xMin();
  return max ? r.yMax() : r.yMin();
}
float Size(const Rect& r, int a) { return a == 0 ? r.width : r.height; }

// Content smaller than the view counts as view-sized, placed by its pivot (a list pinned at its top).
Rect Padded(Rect content, const Rect& view, Vector2 pivot) {
  if (content.width < view.width) {
    content.x -= (view.width - content.width) * pivot.x;
    content.width = view.width;
  }
  if (content.height < view.height) {
    content.y -= (view.height - content.height) * pivot.y;
    content.height = view.height;
  }
  return content;
}

Vector2 ParentScale(const Transform* t) {
  Transform* p = t->parent();
  if (!p) return {1, 1};
  Vector3 s = p->lossyScale();
  return {s.x == 0 ? 1 : s.x, s.y == 0 ? 1 : s.y};
}

Vector2 ContentPosition(const Transform* t) {
  return t->isRect() ? t->anchoredPosition() : t->localPosition().xy();
}

void SetContentPosition(Transform* t, Vector2 p) {
  if (t->isRect()) t->SetAnchoredPosition(p);
  else t->SetLocalPosition({p.x, p.y, t->localPosition().z});
}
}  // namespace

Transform* ScrollRect::View() const { return viewport ? viewport : &transform(); }

Vector2 ScrollRect::normalizedPosition() const {
  if (!content) return {};
  Rect v = View()->WorldRect();
  Rect c = Padded(content->WorldRect(), v, content->pivot());
  Vector2 out;
  for (int a = 0; a < 2; ++a) {
    float hidden = Size(c, a) - Size(v, a);
    float vmin = Axis(v, a, false), cmin = Axis(c, a, false);
    Axis(out, a) = hidden <= 1e-4f ? (vmin > cmin + 1e-4f ? 1.f : 0.f) : (vmin - cmin) / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  if (!content) return;
  Rect v = View()->WorldRect();
  Rect c = content->WorldRect();
  Vector2 scale = ParentScale(content);
  Vector2 delta;
  for (int a = 0; a < 2; ++a) {
    float hidden = Size(c, a) - Size(v, a);
    if (hidden <= 0) continue;
    float targetMin = Axis(v, a, false) - Axis(p, a) * hidden;
    Axis(delta, a) = (targetMin - Axis(c, a, false)) / Axis(scale, a);
  }
  MoveContent(delta);
  velocity = {};
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
  SetNormalizedPosition({normalizedPosition().x, y});
}

Vector2 ScrollRect::ClampOffset() const {
  if (!content) return {};
  Rect v = View()->WorldRect();
  Rect c = Padded(content->WorldRect(), v, content->pivot());
  Vector2 scale = ParentScale(content);
  Vector2 off;
  for (int a = 0; a < 2; ++a) {
    if (!(a == 0 ? horizontal : vertical)) continue;
    float minOffset = Axis(v, a, false) - Axis(c, a, false);
    float maxOffset = Axis(v, a, true) - Axis(c, a, true);
    float o = 0;
    if (minOffset < -1e-3f) o = minOffset;
    else if (maxOffset > 1e-3f) o = maxOffset;
    Axis(off, a) = o / Axis(scale, a);
  }
  return off;
}

void ScrollRect::MoveContent(Vector2 localDelta) {
  if (!content || (localDelta.x == 0 && localDelta.y == 0)) return;
  SetContentPosition(content, ContentPosition(content) + localDelta);
}

void ScrollRect::OnInitializePotentialDrag() { velocity = {}; }

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
  if (!content) return;
  dragging_ = true;
  dragStartPointer_ = e.position;
  dragStartContent_ = ContentPosition(content);
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  if (!content || !dragging_) return;
  Vector2 scale = ParentScale(content);
  float u = Camera::main()->WorldUnitsPerPixel();
  Vector2 d = e.position - dragStartPointer_;
  Vector2 target = dragStartContent_;
  if (horizontal) target.x += d.x * u / scale.x;
  if (vertical) target.y += d.y * u / scale.y;
  SetContentPosition(content, target);
  MoveContent(ClampOffset());
}

void ScrollRect::OnEndDrag() { dragging_ = false; }

void ScrollRect::OnScroll(float wheel) {
  if (!content) return;
  // Wheel up shows what is above: the content moves down.
  Vector2 d;
  if (vertical) d.y = -wheel * scrollSensitivity;
  else if (horizontal) d.x = -wheel * scrollSensitivity;
  MoveContent(d);
  MoveContent(ClampOffset());
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  float dt = Time::unscaledDeltaTime();
  Vector2 pos = ContentPosition(content);
  if (!dragging_) {
    if (inertia && dt > 0) {
      float decay = std::pow(decelerationRate, dt);
      for (int a = 0; a < 2; ++a) {
        float& v = Axis(velocity, a);
        v *= decay;
        if (std::fabs(v) < 1) v = 0;
        Axis(pos, a) += v * dt;
      }
      SetContentPosition(content, pos);
    } else {
      velocity = {};
    }
    Vector2 off = ClampOffset();
    if (off.x != 0) velocity.x = 0;
    if (off.y != 0) velocity.y = 0;
    MoveContent(off);
  } else if (dt > 0) {
    // Follow the drag's speed, smoothed, for the throw at release.
    Vector2 now = hasPrev_ ? (pos - prevContent_) / dt : Vector2{};
    float k = Mathf::Clamp01(dt * 10);
    velocity = velocity + (now - velocity) * k;
  }
  prevContent_ = ContentPosition(content);
  hasPrev_ = true;
}
