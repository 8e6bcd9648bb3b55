// Controls driven through the input queue: buttons, handlers, scroll views, drop-downs, input
// fields; and the animator.
#include "ui_test_fixture.h"

namespace {

// Adds helpers for tests that act through queued input. Events take effect when Frames runs, so a
// check made before that still sees the old state.
class UiControlsTest : public UiTest {
 protected:
  // The listener keeps the raw pointer, so the counter must outlive the button.
  Button* MakeButton(const std::string& name, GameObject* parent, Rect r, int* clicks) {
    Image* img = AddImage(name, parent, r);
    auto* b = img->gameObject()->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Converts the centre of the laid-out rectangle to screen coordinates, the space in which input
  // events are given.
  static Vector2 ScreenCentre(GameObject* go) {
    return EventSystem::WorldToScreen(Vector3(go->transform().WorldRect().center()));
  }
  // Runs a frame after every event, so each step is seen as a separate movement. From y 950 to
  // 1250 in 6 steps the pointer visits 1000, 1050 and so on, ending exactly on the target. The
  // cast keeps i / steps from being an integer division.
  void Drag(Vector2 from, Vector2 to, int steps) {
    InputQueue::MouseDown(from);
    Frames();
    for (int i = 1; i <= steps; ++i) {
      InputQueue::MouseMove(from + (to - from) * (static_cast<float>(i) / steps));
      Frames();
    }
    InputQueue::MouseUp(to);
    Frames();
  }
};

// Writes the calls into one string, so a single comparison checks both their order and that none
// is missing or extra. The click entry also records which object was taken as pressed.
struct Recorder : Behaviour, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
  std::string log;
  void OnPointerDown(PointerEventData&) override { log += "down "; }
  void OnPointerUp(PointerEventData&) override { log += "up "; }
  void OnPointerClick(PointerEventData& e) override { log += "click@" + e.pointerPress->name() + " "; }
};

TEST_F(UiControlsTest, ButtonClicksOnlyOnPressAndReleaseOverItWhileInteractable) {
  int clicks = 0;
  Button* b = MakeButton("Ok", nullptr, {100, 100, 200, 100}, &clicks);
  AddImage("Icon", b->gameObject(), {10, 10, 50, 50});  // a child that takes the hit
  Frames();

  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
  Tap({120, 120});  // on the icon: bubbles up to the button
  EXPECT_EQ(clicks, 2);

  // Pressed look while held over it, not once the pointer left; release elsewhere: no click.
  InputQueue::MouseDown({150, 150});
  Frames();
  EXPECT_TRUE(b->pressed());
  EXPECT_EQ(b->CurrentTint(), b->pressedColor);
  // The button spans 100 to 300 by 100 to 200, so this point lies well outside it.
  InputQueue::MouseMove({600, 600});
  Frames();
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(b->CurrentTint(), b->normalColor);
  InputQueue::MouseUp({600, 600});
  Frames();
  EXPECT_EQ(clicks, 2);

  // Pressed elsewhere, released on it: no click either.
  InputQueue::MouseDown({600, 600});
  InputQueue::MouseMove({150, 150});
  InputQueue::MouseUp({150, 150});
  Frames(2);
  EXPECT_EQ(clicks, 2);

  // Without a transition the tint stays white even under a press, but the click still counts.
  b->transition = Selectable::Transition::None;
  InputQueue::MouseDown({150, 150});
  Frames();
  EXPECT_EQ(b->CurrentTint(), Color::White());  // press feedback off
  InputQueue::MouseUp({150, 150});
  Frames();
  EXPECT_EQ(clicks, 3);

  b->transition = Selectable::Transition::ColorTint;
  b->interactable = false;
  // Read with no frame in between: the disabled colour applies as soon as interactable is cleared.
  EXPECT_EQ(b->CurrentTint(), b->disabledColor);
  Tap({150, 150});
  EXPECT_EQ(clicks, 3);
  // Made interactable again first, so that only the disabled component can account for the missing
  // click.
  b->interactable = true;
  b->SetEnabled(false);
  Tap({150, 150});
  EXPECT_EQ(clicks, 3);
}

TEST_F(UiControlsTest, HandlersBubbleToTheFirstParentThatHasThem) {
  Image* panel = AddImage("Panel", nullptr, {0, 0, 500, 500});
  auto* rec = panel->gameObject()->AddComponent<Recorder>();
  AddImage("Child", panel->gameObject(), {100, 100, 100, 100});
  Frames();
  Tap({150, 150});
  // The child has no handlers, so the panel receives all three events, and it is the panel, not
  // the child under the pointer, that counts as pressed.
  EXPECT_EQ(rec->log, "down up click@Panel ");
  rec->log.clear();
  // The panel that took the press also gets the release, even with the pointer outside it; only
  // the click is withheld.
  InputQueue::MouseDown({150, 150});
  InputQueue::MouseMove({700, 700});  // released outside the panel
  InputQueue::MouseUp({700, 700});
  Frames(2);
  EXPECT_EQ(rec->log, "down up ");
}

// Puts content 3000 high into a view 1000 high, which leaves 2000 to scroll. ContentY is 0 at the
// top and 2000 at the bottom.
class UiScrollTest : public UiControlsTest {
 protected:
  void SetUp() override {
    UiControlsTest::SetUp();
    Image* view = AddImage("Scroll View", nullptr, {0, 0, 1080, 1000});
    view->gameObject()->AddComponent<RectMask2D>();
    scroll_ = view->gameObject()->AddComponent<ScrollRect>();
    GameObject* content = GameObject::Create("Content", view->gameObject());
    Transform& ct = content->transform();
    // Anchored to the parent's top edge and stretched across its width, with the pivot at its own
    // top. This is what makes the anchored y equal the distance scrolled; a size delta of 0 in x
    // means the parent's full width.
    ct.SetAnchors({0, 1}, {1, 1});
    ct.SetPivot({0.5f, 1});
    ct.SetSizeDelta({0, 3000});
    scroll_->content = &ct;
    for (int i = 0; i < 30; ++i) {
      // Tiles are placed from the top down: tile 0 starts at 2900 and tile 29 at 0, so together
      // they fill the 3000. At the start tile 0 covers y 900 to 1000 of the view.
      Button* tile = MakeButton("Tile" + std::to_string(i), content, {0, 2900.f - i * 100, 1080, 100}, &clicks_);
      tiles_.push_back(tile);
    }
    Frames();
  }
  float ContentY() const { return scroll_->content->anchoredPosition().y; }
  ScrollRect* scroll_ = nullptr;
  std::vector<Button*> tiles_;
  int clicks_ = 0;
};

TEST_F(UiScrollTest, DragScrollsTheContentAndCancelsTheTileClick) {
  // With inertia on, the content would glide on after the release and the exact positions below
  // would not hold.
  scroll_->inertia = false;
  EXPECT_NEAR(scroll_->normalizedPosition().y, 1, 1e-4);
  Tap({540, 950});
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(TopAt({540, 950}), tiles_[0]->gameObject());

  Drag({540, 950}, {540, 1250}, 6);  // 50 px steps: the first one starts the drag
  EXPECT_EQ(clicks_, 1);
  EXPECT_FALSE(tiles_[0]->pressed());
  // Of the 300 px, the first step of 50 only starts the drag and does not move the content, so 5 *
  // 50 = 250 remain.
  EXPECT_NEAR(ContentY(), 250, 1e-3);
  EXPECT_NEAR(scroll_->normalizedPosition().y, 1 - 250.f / 2000, 1e-4);
  // y 960 is 40 below the top of the view; with 250 scrolled, that is 290 down the content, inside
  // tile 2, which covers 200 to 300.
  EXPECT_EQ(TopAt({540, 960}), tiles_[2]->gameObject());

  Drag({540, 500}, {540, -2000}, 5);  // far past the top: clamped
  EXPECT_NEAR(ContentY(), 0, 1e-3);
  // Tiles moved out of the view take no hits there.
  scroll_->SetNormalizedPosition({0, 0});
  EXPECT_NEAR(ContentY(), 2000, 1e-3);
  EXPECT_NEAR(scroll_->verticalNormalizedPosition(), 0, 1e-4);
  // The content now reaches above the view's top edge at 1000, so tiles do lie at this height, but
  // the mask keeps them from being hit.
  EXPECT_EQ(TopAt({540, 1100}), nullptr);
  scroll_->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(ContentY(), 1000, 1e-3);

  // The last drag left the pointer at y -2000, so it is brought back over the view before the
  // wheel turns.
  InputQueue::MouseMove({540, 500});
  InputQueue::Wheel(1);  // wheel up: towards the top
  Frames();
  EXPECT_NEAR(ContentY(), 1000 - scroll_->scrollSensitivity, 1e-3);
  scroll_->SetNormalizedPosition({0, 1});
  // Already at the top: a further turn upwards must not push the content past its edge.
  InputQueue::Wheel(1);
  Frames();
  EXPECT_NEAR(ContentY(), 0, 1e-3);
}

TEST_F(UiScrollTest, ThrownContentGlidesToAStopInsideItsBounds) {
  // Inertia keeps its default here. The steps of 100 px leave the content well short of its limit
  // of 2000, so it has room to glide on.
  Drag({540, 200}, {540, 800}, 6);
  float atRelease = ContentY();
  Frames(10);
  EXPECT_GT(ContentY(), atRelease);
  Frames(300);
  // An exact comparison: the speed must end at zero and not merely shrink towards it.
  EXPECT_EQ(scroll_->velocity, Vector2(0, 0));
  EXPECT_LE(ContentY(), 2000 + 1e-3);
}

TEST_F(UiControlsTest, DropdownNotifiesOnlyRealChangesAndChoosesFromItsList) {
  Image* box = AddImage("Country", nullptr, {100, 1500, 400, 100});
  auto* dd = box->gameObject()->AddComponent<Dropdown>();
  auto* caption = GameObject::Create("Label", box->gameObject())->AddComponent<Text>();
  dd->captionText = caption;
  std::vector<int> changes;
  dd->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
  dd->AddOptions({"France", "Japan", "Peru"});
  EXPECT_EQ(caption->text, "France");

  // Value 0 is already selected, 2 is a change, the second 2 is not, and 99 is clamped to 2, which
  // is selected by then. Only one notification remains.
  dd->SetValue(0);
  dd->SetValue(2);
  dd->SetValue(2);
  dd->SetValue(99);  // clamped to the last: no change
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(caption->text, "Peru");
  // Updates the caption but not the listener. It also moves the value away from 0, so that
  // choosing France from the list below is a real change.
  dd->SetValueWithoutNotify(1);
  EXPECT_EQ(caption->text, "Japan");
  EXPECT_EQ(changes.size(), 1u);
  Frames();

  Tap({300, 1550});
  ASSERT_TRUE(dd->isShown());
  ASSERT_NE(dd->templateList, nullptr);
  // Entries are found by a name made of their index and text, under the list's Content object.
  Transform* france = dd->templateList->Find("Content/Item 0: France");
  ASSERT_NE(france, nullptr);
  Vector2 at = ScreenCentre(france->gameObject());
  EXPECT_LT(at.y, 1500);  // opens below the box
  EXPECT_EQ(TopAt(at), france->gameObject());  // above everything else
  Tap(at);
  EXPECT_FALSE(dd->isShown());
  EXPECT_EQ(dd->value(), 0);
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));
  EXPECT_EQ(caption->text, "France");

  Tap({300, 1550});
  ASSERT_TRUE(dd->isShown());
  Tap({900, 200});  // outside the list: closes, chooses nothing
  EXPECT_FALSE(dd->isShown());
  EXPECT_EQ(changes.size(), 2u);
  Frames();
  // Closing must also remove the list object from the canvas; this is checked after a further
  // frame.
  EXPECT_EQ(canvas_->transform().Find("Dropdown List"), nullptr);
}

TEST_F(UiControlsTest, InputFieldTakesTypingUpToItsLimitWhileFocused) {
  Image* box = AddImage("Name", nullptr, {100, 800, 600, 100});
  auto* field = box->gameObject()->AddComponent<InputField>();
  field->textComponent = GameObject::Create("Text", box->gameObject())->AddComponent<Text>();
  field->placeholder = GameObject::Create("Placeholder", box->gameObject())->AddComponent<Text>();
  field->caret = GameObject::Create("Caret", box->gameObject());
  field->characterLimit = 5;
  int changes = 0;
  std::vector<std::string> ended;
  field->onValueChanged.AddListener([&](const std::string&) { ++changes; });
  field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
  Frames();
  EXPECT_TRUE(field->placeholder->enabled());
  EXPECT_FALSE(field->caret->activeSelf());

  // Text that arrives without focus is dropped, not kept for later: the field is still empty after
  // the frame, and none of it shows up once the field is focused.
  InputQueue::Text("ignored");  // not focused yet
  Frames();
  EXPECT_EQ(field->text, "");

  Tap({300, 850});
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(field->caret->activeSelf());
  InputQueue::Text("h\xC3\xA9llo w\xC3\xB6rld");  // "héllo wörld": five characters fit
  Frames();
  // The limit counts characters, not bytes: these five characters take six bytes in UTF-8.
  EXPECT_EQ(field->text, "h\xC3\xA9llo");
  EXPECT_EQ(field->textComponent->text, field->text);
  EXPECT_FALSE(field->placeholder->enabled());
  // The listener runs once for each accepted character, although the text came as one event; the
  // characters beyond the limit do not notify.
  EXPECT_EQ(changes, 5);
  // Both keys are handled in the same frame and in order: Backspace removes the "o" as the sixth
  // change, then Return ends the edit with the shortened text.
  InputQueue::Key("Backspace");
  InputQueue::Key("Return");
  Frames();
  EXPECT_EQ(field->text, "h\xC3\xA9ll");
  EXPECT_EQ(changes, 6);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(field->caret->activeSelf());
  EXPECT_EQ(ended, std::vector<std::string>{"h\xC3\xA9ll"});

  Tap({300, 850});
  InputQueue::Key("Backspace");
  Frames();
  Tap({900, 100});  // a press elsewhere ends the edit
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"h\xC3\xA9ll", "h\xC3\xA9l"}));
  field->SetTextWithoutNotify("");
  Frames();
  EXPECT_TRUE(field->placeholder->enabled());
  // The seventh change was the Backspace of the second edit; clearing the text without notifying
  // adds none, though the placeholder comes back.
  EXPECT_EQ(changes, 7);
}

TEST_F(UiControlsTest, AnimatorTriggersRestartsAndStandsStillWhenDisabled) {
  GameObject* popup = Element("Popup", nullptr, {0, 0, 500, 500});
  auto* anim = popup->AddComponent<Animator>();
  std::vector<float> spun;
  // The flag makes this the default state. It is entered at once and its first pose is applied, so
  // the scale is 0.6 before any frame has run.
  anim->AddState(Animator::PopIn("Open", 0.25f), true);
  anim->AddState({"Spin", 1.0f, false, [&](GameObject&, float t) { spun.push_back(t); }});
  anim->AddTrigger("go", "Spin");
  EXPECT_EQ(anim->currentState(), "Open");
  EXPECT_NEAR(popup->transform().localScale().x, 0.6f, 1e-5);
  Frames(10);
  EXPECT_GT(popup->transform().localScale().x, 0.6f);
  // After 20 frames the 0.25 s state is over; the normalized time stays at 1 instead of running
  // on.
  Frames(10);
  EXPECT_FLOAT_EQ(popup->transform().localScale().x, 1);
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 1);

  // A trigger that was not registered changes nothing.
  anim->SetTrigger("nothing");
  EXPECT_EQ(anim->currentState(), "Open");
  anim->SetTrigger("go");
  EXPECT_EQ(anim->currentState(), "Spin");
  Frames(30);
  // 30 frames cover about half of the 1 s state, which puts a frame near 1/60 s. The tolerance
  // leaves room for about one frame either way.
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 0.02f);
  ASSERT_FALSE(spun.empty());
  // The state's function must also be called for time 0, so the starting pose is not skipped.
  EXPECT_EQ(spun.front(), 0);

  // While disabled, neither the time advances nor the state's function is called.
  anim->SetEnabled(false);
  float held = anim->normalizedTime();
  size_t calls = spun.size();
  Frames(10);
  EXPECT_EQ(anim->normalizedTime(), held);
  EXPECT_EQ(spun.size(), calls);

  // Works on a disabled animator as well, and applies the first pose without waiting for a frame.
  anim->Rebind();  // the default state from its start
  EXPECT_EQ(anim->currentState(), "Open");
  EXPECT_EQ(anim->normalizedTime(), 0);
  EXPECT_NEAR(popup->transform().localScale().x, 0.6f, 1e-5);

  // Shown again: the default state plays from its start.
  anim->SetEnabled(true);
  Frames(20);
  // Leaves the default state first, so that the return to Open after hiding and showing can be
  // told from never having left it.
  anim->SetTrigger("go");
  popup->SetActive(false);
  popup->SetActive(true);
  EXPECT_EQ(anim->currentState(), "Open");
  EXPECT_EQ(anim->normalizedTime(), 0);
}

}  // namespace
