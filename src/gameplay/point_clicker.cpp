#include "gameplay/point_clicker.h"

#include <charconv>

#include "gameplay/gameplay.h"
#include "gameplay/zoom_functionality.h"
#include "state/sound_manager.h"

Point_Clicker::Point_Clicker() { RegisterHandler("Disablethis", [this] { Disablethis(); }); }

void Point_Clicker::Awake() {
  thisButton = GetComponent<Button>();
  if (thisButton) thisButton->transition = Selectable::Transition::None;
  thisImage = GetComponent<Image>();
  if (thisImage) {
    thisImage->type = Image::Type::Filled;
    thisImage->fillAmount = 0;
    thisImage->color = Color(1, 1, 1, 1);
  }
  for (GameObject* root : LoadedRootObjects())
    for (Point_Clicker* pc : root->GetComponentsInChildren<Point_Clicker>(true)) otherClickers.push_back(pc);
}

void Point_Clicker::OnClickpoint() {
  Gameplay* g = Gameplay::instance.get();
  ZoomFunctionality* view = ZoomFunctionality::insatnce.get();
  if (!g || !view) return;
  if (g->IsGameOVer || g->IsSetting || !view->GameHasStarted) return;
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->spotFound);
  g->PointsFound += 1;
  const std::string& me = gameObject()->name();
  for (const Ref<Point_Clicker>& ref : otherClickers) {
    Point_Clicker* other = ref.get();
    if (other && other->gameObject() != gameObject() && other->gameObject()->name() == me) other->Disablethis();
  }
  g->HintsFoundSoFar.push_back(me);
  if (!g->IsGameOVer) {
    int index = 0;
    std::from_chars(me.data(), me.data() + me.size(), index);
    view->OnClickPoint(index);
  }
  if (g->PointsFound == static_cast<int>(view->Original_Hints.size())) {
    win();
  } else {
    Invoke("Disablethis", 0.2f);
  }
}

void Point_Clicker::Disablethis() {
  if (thisButton) {
    thisButton->transition = Selectable::Transition::None;
    thisButton->interactable = false;
  }
  // The image keeps catching taps: a found difference is still a difference, so a tap on it must
  // not fall through to the picture as a wrong tap.
}

void Point_Clicker::win() {
  if (Gameplay* g = Gameplay::instance.get()) g->ShowGameWin();
}
