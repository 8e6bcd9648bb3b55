// The backend's debug overlay: F12 and its button toggle it, messages append with a separator.
#include <gtest/gtest.h>

#include "backend/firebase_debugger.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace {

TEST(FirebaseDebuggerTest, TogglesAndAppends) {
  Log::SetConsoleEnabled(false);
  Engine engine;
  Ui::Install();
  GameObject* root = Ui::CreateCanvas("FirebaseDebugger");
  auto* d = root->AddComponent<FirebaseDebugger>();
  d->OverlayPanel = GameObject::Create("OverlayPanel", root);
  d->DebugText = GameObject::Create("DebugText", d->OverlayPanel)->AddComponent<Text>();
  d->btnShow = GameObject::Create("btnShow", d->OverlayPanel)->AddComponent<Button>();
  d->btnLabel = d->btnShow->gameObject()->AddComponent<Text>();
  d->OverlayPanel->SetActive(false);
  engine.Tick(0.02);

  InputQueue::Key(FirebaseDebugger::kToggleKey);
  engine.Tick(0.02);
  EXPECT_TRUE(d->OverlayPanel->activeSelf());
  EXPECT_EQ(d->btnLabel->text, "Hide Debugger");
  d->btnShow->onClick.Invoke();
  EXPECT_FALSE(d->OverlayPanel->activeSelf());
  EXPECT_EQ(d->btnLabel->text, "Show Debugger");

  FirebaseDebugger::SetMessage("first");
  FirebaseDebugger::SetMessage("second");
  EXPECT_EQ(d->DebugText->text, "--------------first--------------second");
  Ui::Uninstall();
}

}  // namespace
