#pragma once
// The look of a found difference: a ring of fixed thickness on screen around the spot, dark at
// its edges and light in its core so it reads on any picture, and a check badge, so a find never
// depends on colour alone. It follows the spot's fill (a find, a restored find), so the game's
// record of a find stays the spot's own.
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class FoundMark : public Behaviour {
 public:
  Image* spot = nullptr;   // the spot; found once its fillAmount is above 0
  Image* ring = nullptr;
  Image* badge = nullptr;
  void LateUpdate() override;
};
