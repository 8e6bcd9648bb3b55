#include "platform/ui/back_press.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {

std::string g_current, g_previous;

BackClosesPanel* OpenPanelOf(GameObject* go) {
  for (GameObject* g = go; g; g = g->parentObject())
    if (auto* p = g->GetComponent<BackClosesPanel>(); p && p->isActiveAndEnabled()) return p;
  return nullptr;
}

// The last in tree order over the loaded screens: the active screen's before the survivors'.
ScreenBackAction* ScreenAction() {
  ScreenBackAction* found = nullptr;
  for (auto& scene : SceneManager::LoadedScenes())
    for (auto& root : scene->roots())
      if (!root->destroyPending())
        for (ScreenBackAction* a : root->GetComponentsInChildren<ScreenBackAction>())
          if (a->enabled()) found = a;
  return found;
}

}  // namespace

namespace BackPress {

BackClosesPanel* TopmostPanel() {
  // The panel that owns the last graphic drawn: a panel shown over another is drawn after it.
  BackClosesPanel* top = nullptr;
  for (const DrawItem& item : EventSystem::DrawList())
    if (BackClosesPanel* p = OpenPanelOf(item.graphic->gameObject())) top = p;
  return top;
}

bool Dispatch() {
  if (BackClosesPanel* panel = TopmostPanel()) {
    panel->onBack.Invoke();
    return true;
  }
  if (ScreenBackAction* action = ScreenAction()) {
    action->onBack.Invoke();
    return true;
  }
  return false;
}

const std::string& previousScreen() { return g_previous; }

void ScreenLoaded(const std::string& name) {
  g_previous = g_current;
  g_current = name;
}

void Reset() {
  g_current.clear();
  g_previous.clear();
}

}  // namespace BackPress
