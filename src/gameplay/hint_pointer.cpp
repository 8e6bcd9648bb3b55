/*
 * Claims a counter slot at start, flies to it frame by frame, then colours the slot's image and
 * destroys its own object.
 */
#include "gameplay/hint_pointer.h"

#include "gameplay/gameplay.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "state/color_setup.h"

namespace {
GameObject* Slot(int index) {
  Gameplay* g = Gameplay::instance.get();
  if (!g || index < 0 || index >= static_cast<int>(g->points_to_solve.size())) return nullptr;
  return g->points_to_solve[index];
}
}  // namespace

void HintPointer::Start() {
  Gameplay* g = Gameplay::instance.get();
  if (!g) return;
  // Taking the number and raising the shared counter together gives each marker its own slot, even
  // while others are still flying.
  target_index = g->Found_pointNumber;
  g->Found_pointNumber += 1;
  if (GameObject* slot = Slot(target_index)) target = slot->transform().position().xy();
}

void HintPointer::Update() {
  Vector3 goal{target.x, target.y, 0};
  Vector3 pos = Vector3::MoveTowards(transform().position(), goal, 10.f * Time::deltaTime());
  transform().SetPosition(pos);
  if (Vector3::Distance(pos, goal) >= 0.001f) return;
  Gameplay* g = Gameplay::instance.get();
  GameObject* slot = Slot(target_index);
  Color_Setup* themes = Color_Setup::instance.get();
  // A missing slot, image or theme colour only skips the tint; the marker is destroyed either way.
  if (g && slot && themes) {
    Image* img = slot->GetComponent<Image>();
    int c = g->_points_color;
    if (img && c >= 0 && c < static_cast<int>(themes->Themes_colors.size())) img->color = themes->Themes_colors[c];
  }
  Destroy(gameObject());
}
