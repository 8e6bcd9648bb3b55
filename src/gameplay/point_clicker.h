#pragma once
// One difference spot on one picture: an invisible tappable area that records the find.
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

class Point_Clicker : public Behaviour {
 public:
  std::vector<Ref<Point_Clicker>> otherClickers;  // every spot present when this one was created
  Image* thisImage = nullptr;
  Button* thisButton = nullptr;

  Point_Clicker();
  void Awake() override;
  void OnClickpoint();
  void Disablethis();
  void win();
};
