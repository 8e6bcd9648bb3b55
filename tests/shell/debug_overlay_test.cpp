// The debug overlay as the game builds it: a player sees no button; once F12 has opened the log
// its button shows over every screen, and a tap on it toggles the overlay.
#include "backend/firebase_debugger.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using DebugOverlayTest = ShellTest;

TEST_F(DebugOverlayTest, TheButtonShowsAndHidesTheOverlay) {
  Open("MainMenu");
  FirebaseDebugger* d = FirebaseDebugger::instance.get();
  ASSERT_TRUE(d && d->btnShow && d->btnLabel && d->OverlayPanel);
  EXPECT_FALSE(d->OverlayPanel->activeSelf());
  GameObject* button = d->btnShow->gameObject();
  EXPECT_FALSE(button->activeInHierarchy()) << "no debug button for players";
  InputQueue::Key(FirebaseDebugger::kToggleKey);
  Tick();
  EXPECT_TRUE(d->OverlayPanel->activeSelf());
  EXPECT_TRUE(button->activeInHierarchy());
  auto tap = [&] {
    ASSERT_TRUE(button->activeInHierarchy());
    EventSystem::UpdateCanvases();
    const Vector2 at = EventSystem::WorldToScreen(Vector3(button->transform().WorldRect().center()));
    InputQueue::MouseDown(at);
    Tick();
    InputQueue::MouseUp(at);
    Tick();
  };
  EXPECT_EQ(d->btnLabel->text, "Hide Debugger");
  tap();
  EXPECT_FALSE(d->OverlayPanel->activeSelf());
  EXPECT_EQ(d->btnLabel->text, "Show Debugger");
  EXPECT_TRUE(button->activeInHierarchy());
  tap();
  EXPECT_TRUE(d->OverlayPanel->activeSelf());
  EXPECT_EQ(d->btnLabel->text, "Hide Debugger");
}

}  // namespace
}  // namespace shell_test
