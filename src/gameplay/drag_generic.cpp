/*
 * Moves an item with the pointer while its status is Active and reports press, drag and release
 * through events that other code can listen to.
 */
#include "gameplay/drag_generic.h"

#include "platform/core/screen.h"
#include "platform/ui/input.h"

// The system pointer is never hidden on this platform, so "make it visible" has nothing to do.

void DragGeneric::OnPointerDown(PointerEventData&) {
  if (ItemStatus != Status::Active) return;
  // Taken anew at each active press, so a used item snaps back to where its last such press found
  // it.
  is_old_position = transform().position();
  onDown.Invoke();
}

void DragGeneric::OnDrag(PointerEventData&) {
  switch (ItemStatus) {
    case Status::Used:
      transform().SetPosition(is_old_position);
      break;
    case Status::Next:
      break;
    case Status::Active: {
      Vector3 m = Input::mousePosition();
      Vector3 w = Camera::main()->ScreenToWorldPoint({m.x, m.y, 0});
      // Only x and y follow the pointer; the depth is set to 10 whatever it was before.
      transform().SetPosition({w.x, w.y, 10});
      onDrag.Invoke();
      break;
    }
  }
}

void DragGeneric::OnPointerUp(PointerEventData&) { onUP.Invoke(); }

void DragGeneric::ChangeStatus() { ItemStatus = Status::Used; }
void DragGeneric::ActiveStatus() { ItemStatus = Status::Active; }
