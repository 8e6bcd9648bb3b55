// Input: the queue spreads edges over frames, touches carry their movement, wheel and keys.
#include "platform/ui/back_press.h"
#include "ui_test_fixture.h"

namespace {

class UiInputTest : public UiTest {};

TEST_F(UiInputTest, PressAndReleaseInOneFrameAreSeenOneFrameApart) {
  InputQueue::MouseDown({10, 20});
  InputQueue::MouseUp({30, 40});
  InputQueue::Wheel(2);  // after the deferred release: waits with it
  Frames();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
  EXPECT_EQ(Input::mouseScrollDelta().y, 0);
  Frames();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(30, 40, 0));
  EXPECT_EQ(Input::mouseScrollDelta().y, 2);
  Frames();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mouseScrollDelta().y, 0);
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
}

TEST_F(UiInputTest, PinchTouchesCarryThisFramesMovementAndTheFirstDrivesTheMouse) {
  InputQueue::TouchDown(0, {500, 900});
  InputQueue::TouchDown(1, {600, 900});
  Frames();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vector2(0, 0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(500, 900, 0));

  InputQueue::TouchMove(0, {480, 900});
  InputQueue::TouchMove(0, {450, 900});
  InputQueue::TouchMove(1, {650, 900});
  Frames();
  Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
  EXPECT_EQ(a.phase, TouchPhase::Moved);
  EXPECT_EQ(a.deltaPosition, Vector2(-50, 0));
  EXPECT_EQ(b.deltaPosition, Vector2(50, 0));
  // What the picture view computes: the spread grew by 100 pixels this frame.
  float now = Vector2::Distance(a.position, b.position);
  float before = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
  EXPECT_FLOAT_EQ(now - before, 100);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(450, 900, 0));

  Frames();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

  InputQueue::TouchUp(0, {450, 900});
  Frames();
  EXPECT_EQ(Input::touchCount(), 2);  // an ended touch is still listed in its frame
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  InputQueue::TouchUp(1, {650, 900});
  Frames();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_FALSE(Input::GetMouseButtonUp(0));  // only the first finger drives button 0
  Frames();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);
}

TEST_F(UiInputTest, TouchTapIsSpreadAndKeysKeepTheirOrderAgainstText) {
  InputQueue::TouchDown(3, {100, 100});
  InputQueue::TouchUp(3, {100, 100});
  Frames();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frames();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));

  InputQueue::Text("ab");
  InputQueue::Key("Backspace");
  InputQueue::Key("Backspace");
  InputQueue::Text("c");
  Frames();
  EXPECT_EQ(Input::inputString(), "ab");
  EXPECT_FALSE(Input::GetKeyDown("Backspace"));
  Frames();
  EXPECT_TRUE(Input::GetKeyDown("backspace"));
  EXPECT_EQ(Input::inputString(), "");
  Frames();
  EXPECT_TRUE(Input::GetKeyDown("Backspace"));  // the second press: its own frame
  Frames();
  EXPECT_EQ(Input::inputString(), "c");
  EXPECT_FALSE(Input::GetKeyDown("Backspace"));
}

// The back press goes to the panel drawn on top, which need not be the last in the tree (a nested
// canvas sorted above), then to the next; with none open, to the screen. Esc and the Android back
// key in one frame are one press; a panel with no way out takes the press.
TEST_F(UiInputTest, BackPressClosesTheTopmostPanelThenGoesToTheScreen) {
  std::string log;
  auto panel = [&](const std::string& name, GameObject* parent) {
    Image* img = AddImage(name, parent, {0, 0, 1080, 1920});
    GameObject* go = img->gameObject();
    go->AddComponent<BackClosesPanel>()->onBack.AddListener([&log, go, name] {
      log += name + " ";
      go->SetActive(false);
    });
    return go;
  };
  canvas_->AddComponent<ScreenBackAction>()->onBack.AddListener([&log] { log += "screen "; });
  GameObject* sorted = Element("Sorted", nullptr, {0, 0, 1080, 1920});
  auto* nested = sorted->AddComponent<Canvas>();
  nested->overrideSorting = true;
  nested->sortingOrder = 5;
  panel("Above", sorted);
  panel("Middle", nullptr);
  GameObject* below = panel("Below", nullptr);
  below->transform().SetSiblingIndex(0);  // drawn first
  Frames();

  for (const char* key : {"Escape", "AC Back", "Escape", "Escape"}) {
    InputQueue::Key(key);
    Frames();
  }
  InputQueue::Key("Escape");
  InputQueue::Key("AC Back");
  Frames(2);
  EXPECT_EQ(log, "Above Middle Below screen screen ");

  log.clear();
  AddImage("Loading", nullptr, {0, 0, 1080, 1920})->gameObject()->AddComponent<BackClosesPanel>();
  InputQueue::Key("Escape");
  Frames();
  EXPECT_EQ(log, "");
}

}  // namespace
