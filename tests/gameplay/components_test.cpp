// The small components the screens place: text writer, self-removal timers, hint pointer,
// draggable item, and the level template reader.
#include "level_fixture.h"

#include "gameplay/drag_generic.h"
#include "gameplay/hint_pointer.h"
#include "gameplay/self_destory.h"
#include "gameplay/self_destroy.h"
#include "state/color_setup.h"

namespace gameplay_test {
namespace {

// Runs gameplay components on a bare engine, without loading a screen. The fixture makes an
// engine, a 1080 by 1920 screen and one canvas; tests hang their objects under it with Child and
// move simulated time on with Run, so nothing waits on the real clock. PlayerPrefs is closed
// before and after each of these tests to keep an open store from leaking between them. The
// LevelTemplateFile tests at the end need no engine, but they share the static template table and
// clear it themselves.
class Components : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    PlayerPrefs::Close();
    engine = std::make_unique<Engine>();
    Ui::Install();
    Screen::SetSize(1080, 1920);
    canvas = Ui::CreateCanvas("Canvas", 0);
  }
  void TearDown() override {
    engine.reset();
    PlayerPrefs::Close();
  }
  void Run(double seconds) {
    // Advances in whole frames, so a length between two frames is rounded up. The small slack
    // absorbs the rounding error of the summed steps, which could otherwise add a frame.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) engine->Tick(kFrame);
  }
  GameObject* Child(const std::string& name) { return GameObject::Create(name, &canvas->transform()); }

  std::unique_ptr<Engine> engine;
  GameObject* canvas = nullptr;
};

TEST_F(Components, TextWriterTypesAStoryThenStartsTheCredits) {
  GameObject* go = Child("Story");
  Text* text = go->AddComponent<Text>();
  auto* credits = go->AddComponent<Animator>();
  credits->SetEnabled(false);
  {
    BuildScope scope;  // fields first, as a loaded screen has them
    auto* w = go->AddComponent<Text_Witer>();
    w->story = "Hi \xe6\x81\xad!";  // four letters, one of them three bytes long
    w->TypingDelay = 0.5f;
    w->Creditz = credits;
  }
  // No frame has run yet: the first letter appears as soon as the scope closes. With a 0.5 s delay
  // the others follow at about 0.5, 1.0, 1.5 and 2.0 s, and the credits at 2.5 s.
  EXPECT_EQ(text->text, "H");
  Run(0.5);
  EXPECT_EQ(text->text, "Hi");
  Run(1.0);
  // 1.5 s in, the three-byte letter is there whole; a writer stepping by bytes would show a broken
  // piece of it here.
  EXPECT_EQ(text->text, "Hi \xe6\x81\xad");
  EXPECT_FALSE(credits->enabled());
  Run(0.6);
  EXPECT_EQ(text->text, "Hi \xe6\x81\xad!");
  EXPECT_FALSE(credits->enabled());  // the last letter's delay runs out first
  Run(0.5);
  EXPECT_TRUE(credits->enabled());
}

TEST_F(Components, SelfRemovalTimers) {
  GameObject* plain = Child("Plain");
  plain->AddComponent<SelfDestroy>()->destroyTime = 2;
  GameObject* parent = Child("Parent");
  parent->AddComponent<SelfDestroy>()->destroyTime = 2;
  GameObject::Create("Kid", &parent->transform());
  GameObject* timed = Child("Timed");
  timed->AddComponent<Self_Destory>()->Destroy_Time = 0.5f;
  // Ref turns false once its object is destroyed, which the raw pointers can't tell.
  Ref<GameObject> a = plain, b = parent, c = timed;
  // 0.6 s is past the 0.5 s timer but short of the 2 s ones; the next run brings the total to 2.2
  // s, past those too.
  Run(0.6);
  EXPECT_FALSE(c);
  EXPECT_TRUE(a);
  Run(1.6);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);  // it gained a child before its time: it stays for good
  Run(5);
  EXPECT_TRUE(b);
}

TEST_F(Components, HintPointerFliesToTheNextSlotAndTintsIt) {
  GameObject* gpGo = Child("Gameplay");
  auto* theme = gpGo->AddComponent<Color_Setup>();
  theme->Themes_colors = {Color::Hex(0x112233), Color::Hex(0xff8800)};
  GameObject* slot = Child("Slot");
  slot->transform().Place({0.5f, 0.5f}, {60, 60}, {300, -500});
  Image* slotImage = slot->AddComponent<Image>();
  Gameplay* g = nullptr;
  {
    BuildScope scope;
    g = gpGo->AddComponent<Gameplay>();  // no puzzles: it is not started, but is reachable
    // Both entries are the same slot, so the tint lands on slotImage whichever of the two the
    // pointer takes.
    g->points_to_solve = {slot, slot};
    // Index into Themes_colors: 1 picks 0xff8800, the colour expected at the end. The different
    // colour at index 0 would expose a wrong index.
    g->_points_color = 1;
  }
  Gameplay::instance = g;
  g->Found_pointNumber = 0;
  GameObject* marker = Child("Pointer");
  marker->AddComponent<HintPointer>();
  Ref<GameObject> alive = marker;
  engine->Tick(kFrame);
  // The count goes up within the first frame, while the tint and the pointer's removal are checked
  // only after three more seconds.
  EXPECT_EQ(g->Found_pointNumber, 1);
  Run(3);
  EXPECT_FALSE(alive);
  EXPECT_EQ(slotImage->color, Color::Hex(0xff8800));
}

TEST_F(Components, DraggedItemFollowsThePointerOnlyWhileActive) {
  GameObject* item = Child("Item");
  item->transform().Place({0.5f, 0.5f}, {200, 200});
  item->AddComponent<Image>()->raycastTarget = true;
  auto* drag = item->AddComponent<DragGeneric>();
  int downs = 0, drags = 0, ups = 0;
  drag->onDown.AddListener([&] { ++downs; });
  drag->onDrag.AddListener([&] { ++drags; });
  drag->onUP.AddListener([&] { ++ups; });
  // The screen's centre, where the 200 by 200 item sits, so a press here hits it.
  const Vector2 c{540, 960};
  // Press, move and release get a frame each, so the item meets them as separate steps of one
  // drag.
  auto dragTo = [&](Vector2 to) {
    InputQueue::MouseDown(c);
    engine->Tick(kFrame);
    InputQueue::MouseMove(to);
    engine->Tick(kFrame);
    InputQueue::MouseUp(to);
    engine->Tick(kFrame);
  };
  const Vector3 home = item->transform().position();
  // 200 pixels off on both axes, beyond the item's half size of 100: the pointer leaves the box
  // where the item started and the drag must still hold.
  dragTo({740, 1160});
  Vector3 w = Camera::main()->ScreenToWorldPoint({740, 1160, 0});
  EXPECT_NEAR(item->transform().position().x, w.x, 1e-4);
  EXPECT_EQ(item->transform().position().z, 10.f);
  EXPECT_EQ(downs, 1);
  EXPECT_GE(drags, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_NEAR(drag->is_old_position.x, home.x, 1e-4);

  // A used item snaps back to where the last press found it; status back and forth.
  item->transform().SetPosition(home);
  // The item is back under the centre, so the next press can reach it. That downs then stays at 1
  // is due to the Used status, not to a press that missed.
  drag->ChangeStatus();
  EXPECT_EQ(drag->ItemStatus, DragGeneric::Status::Used);
  dragTo({740, 1160});
  EXPECT_EQ(downs, 1);
  EXPECT_NEAR(item->transform().position().x, drag->is_old_position.x, 1e-4);
  drag->ActiveStatus();
  EXPECT_EQ(drag->ItemStatus, DragGeneric::Status::Active);
}

TEST(LevelTemplateFile, ReadsBoxesAndRefusesBrokenText) {
  LogCapture log;
  ASSERT_TRUE(LevelTemplates::LoadFromText(
      "Test", R"({"category":"Test","levels":[{"index":3,"width":640,"height":480,"time_limit":150,
        "differences":[{"index":0,"shape":"rectangle","x":10,"y":20,"w":60,"h":70},
                       {"index":1,"shape":"ellipse","x":100,"y":200,"w":80,"h":90}]}]})"));
  const LevelTemplate* t = LevelTemplates::Find("Test", 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->time_limit, 150);
  EXPECT_EQ(t->width, 640);
  ASSERT_EQ(t->differences.size(), 2u);
  EXPECT_EQ(t->differences[0].shape, DifferenceTemplate::Shape::Rectangle);
  EXPECT_EQ(t->differences[1].shape, DifferenceTemplate::Shape::Ellipse);
  EXPECT_EQ(t->differences[1].y, 200.f);
  // Lookup goes by the index field, not by place in the list: the only level has index 3, so 0
  // finds nothing.
  EXPECT_EQ(LevelTemplates::Find("Test", 0), nullptr);

  EXPECT_FALSE(LevelTemplates::LoadFromText("Test", "{\"levels\": [ {"));
  // A failed load also drops what the category held before, so level 3 from the first text is
  // gone.
  EXPECT_EQ(LevelTemplates::Find("Test", 3), nullptr);
  EXPECT_TRUE(log.Contains("Level templates of Test can't be read"));
  LevelTemplates::Clear();
}

TEST(LevelTemplateFile, ShippedTemplatesCoverEveryLevel) {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  // Empties the table so that All reads the shipped files under the root set above, not templates
  // left by an earlier test.
  LevelTemplates::Clear();
  for (const char* category : {"Anime", "Lifestyle"}) {
    EXPECT_EQ(LevelTemplates::All(category).size(), static_cast<size_t>(PrefKeys::kLevelsPerCategory)) << category;
    for (const LevelTemplate& t : LevelTemplates::All(category))
      for (const DifferenceTemplate& d : t.differences) {
        EXPECT_GE(d.x, 0);
        // A box may touch the picture's edge but not cross it, so equality passes: x 580 with w 60
        // just fits a width of 640.
        EXPECT_LE(d.x + d.w, t.width);
        EXPECT_GE(d.y, 0);
        EXPECT_LE(d.y + d.h, t.height);
      }
  }
}

}  // namespace
}  // namespace gameplay_test
