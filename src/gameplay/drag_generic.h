#pragma once
// A draggable item with a status: active items follow the pointer, used ones snap back.
#include "platform/core/event.h"
#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class DragGeneric : public Behaviour, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
 public:
  enum class Status { Active = 0, Used = 1, Next = 2 };

  Status ItemStatus = Status::Active;
  Vector3 is_old_position;
  Vector3 offset;
  Event onUP, onDown, onDrag;
  GameObject* xExtreme = nullptr;
  GameObject* YExtreme = nullptr;

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void ChangeStatus();
  void ActiveStatus();
};
