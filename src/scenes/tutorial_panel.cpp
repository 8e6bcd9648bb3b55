/*
 * Builds the guided tutorial as a hidden overlay on a page: a caption, two sample pictures, the
 * markers and tap areas of the steps, and a closing panel. TutorialManager gets pointers to the
 * parts, and the taps call its handlers by name; the builder itself holds no step logic. The
 * caption texts are animator states, so moving to another step's text means firing a trigger. The
 * spots come from the level template, with fixed positions as a fallback, and the pictures are
 * loaded when the overlay is enabled.
 */
#include "gameplay/level_templates.h"
#include "gameplay/text_witer.h"
#include "platform/resources/resources.h"
#include "platform/ui/ui.h"
#include "scenes/shell_panels.h"
#include "scenes/ui_kit.h"
#include "shell/lang_changer.h"
#include "shell/mainmenu.h"
#include "shell/tutorial_manager.h"
#include "state/color_setup.h"

using namespace UiKit;

namespace ShellPanels {

namespace {

constexpr Vector2 kPicture{800, 600};
// The sample puzzle is the first built-in level; its first two taught differences.
constexpr const char* kCategory = "Anime";
// Matched against a difference's index field, not its position in the template's list.
constexpr int kSpotA = 1, kSpotB = 4;

struct Box {
  Vector2 offset, size;  // from the picture's top-left, y up
};

// Scales a difference from the template's size to the displayed 800 by 600. In a 1600 by 1200
// level, a spot at (400, 300) sized 200 by 100 becomes offset (200, -150) and size 100 by 50; y is
// negated because offsets point up. A null level or an unknown spot gives a 160 by 120 box at the
// fallback position.
Box SpotBox(const LevelTemplate* level, int spot, Vector2 fallback) {
  if (level)
    for (const auto& d : level->differences)
      if (d.index == spot) {
        const float sx = kPicture.x / level->width, sy = kPicture.y / level->height;
        return {{d.x * sx, -d.y * sy}, {d.w * sx, d.h * sy}};
      }
  return {fallback, {160, 120}};
}

// The sample pictures are decoded when the tutorial is first shown, not with the menu.
class LoadOnShow : public Behaviour {
 public:
  // Filled by Picture with an image and its sprite path, which has no file extension.
  std::vector<std::pair<Image*, std::string>> pictures;
  void OnEnable() override {
    for (auto& [img, path] : pictures)
      if (img && !img->sprite) {
        // An image that already has its sprite is skipped, so showing the tutorial again does not
        // load it twice. When the file is missing, the image keeps its plain fallback colour.
        img->sprite = OptionalSprite(path);
        // The tint must turn white, or the fallback colour would tint the loaded picture.
        if (img->sprite) img->color = Palette::White;
      }
  }
};

// Returns the inner picture, not its frame, so that spots can be placed from the picture's own
// corner. The frame is 16 larger in both directions, a border of 8 on each side.
GameObject* Picture(Transform* parent, const std::string& name, const std::string& type, float y, LoadOnShow* loader) {
  GameObject* frame = Place(GameObject::Create(name, parent), Anchor::Top, kPicture + Vector2{16, 16}, {0, y});
  AddImage(frame, "panel", Palette::White, Palette::Paper);
  GameObject* pic = Place(GameObject::Create("Picture", frame), Anchor::Center, kPicture);
  Image* img = AddImage(pic, SpritePtr{}, Palette::White, Color::Hex(0x8f7ad6));
  img->preserveAspect = false;
  // Gives paths such as "Anime/Original/0".
  loader->pictures.emplace_back(img, std::string(kCategory) + "/" + type + "/0");
  return pic;
}

GameObject* Highlight(GameObject* picture, const std::string& name, const Box& box) {
  GameObject* go = Place(GameObject::Create(name, picture), Anchor::TopLeft, box.size, box.offset);
  AddImage(go, "spot_ellipse", Palette::Good, Palette::Good);
  go->GetComponent<Image>()->preserveAspect = false;
  go->SetActive(false);
  return go;
}

// A pulsing ring that points at where to tap.
GameObject* Finger(Transform* parent, const std::string& name, Vector2 anchor, Vector2 size, Vector2 offset) {
  GameObject* go = Place(GameObject::Create(name, parent), anchor, size, offset);
  AddImage(go, "hint_ring", Palette::White, Color(1, 1, 1, 0.6f));
  go->GetComponent<Image>()->preserveAspect = false;
  go->AddComponent<Animator>()->AddState(Animator::Pulse(), true);
  go->SetActive(false);
  return go;
}

// An invisible button, hidden until its step. The clear image is there to receive taps, and the
// transition is off so that pressing does not tint it.
GameObject* TapArea(Transform* parent, const std::string& name, Vector2 anchor, Vector2 size, Vector2 offset,
                    TutorialManager* tm, const std::string& handler) {
  GameObject* go = Place(GameObject::Create(name, parent), anchor, size, offset);
  Image* img = AddImage(go, SpritePtr{}, Palette::Clear, Palette::Clear, true);
  auto* button = go->AddComponent<Button>();
  button->targetGraphic = img;
  button->transition = Selectable::Transition::None;
  BindHandler(button, tm, handler);
  go->SetActive(false);
  return go;
}

// A caption state of the tutorial's animation: its text, fading in.
Animator::State Caption(const std::string& name, const std::string& text) {
  Animator::State s;
  s.name = name;
  s.duration = 0.3f;
  // The text is captured by value because the state outlives this call. Alpha follows t, so the
  // caption fades in from transparent.
  s.apply = [text](GameObject& go, float t) {
    if (Text* label = go.GetComponent<Text>()) {
      label->text = text;
      label->color.a = t;
    }
  };
  return s;
}

}  // namespace

// Builds everything while the root is active and hides it as the last step. The root starts below
// the top bar and takes taps, so the page behind it does not react.
void BuildGuidedTutorial(const Context& ctx, GameObject* page) {
  GameObject* root = Stretch(GameObject::Create("GuidedTutorial", page), 0, 0, 0, kTopBarHeight);
  AddImage(root, SpritePtr{}, Color::Hex(0x1b1f3b), Color::Hex(0x1b1f3b), true);
  auto* tm = root->AddComponent<TutorialManager>();
  Transform* r = &root->transform();
  // May be null; SpotBox then uses the fallback positions.
  const LevelTemplate* level = LevelTemplates::Find(kCategory, 0);

  GameObject* caption = Place(GameObject::Create("Caption", r), Anchor::Top, {960, 170}, {0, -20});
  AddText(caption, "", Light(46, false));
  auto* anim = caption->AddComponent<Animator>();
  // The captions are the animation's own: they follow the stored language when the page is made.
  const bool zh = LangChanger::StoredChinese();
  anim->AddState(Caption("first", zh ? "点击上面图片中的不同之处。" : "Tap the difference on the top picture."), true);
  anim->AddState(Caption("second", zh ? "两张图片都可以点。点击下面图片中的这一处。"
                                      : "Both pictures count. Tap this one on the bottom picture."));
  anim->AddState(Caption("third", zh ? "卡住了？提示按钮会告诉你一处不同在哪里。点击它。"
                                     : "Stuck? The hint button shows you where one is. Tap it."));
  anim->AddState(Caption("Fourth", zh ? "在时间结束前全部找出。准备好了吗？"
                                      : "Find them all before the clock runs out. Ready?"));
  // Triggers and states share their names, including the capital in "Fourth", so a rename has to
  // change both.
  anim->AddTrigger("second", "second");
  anim->AddTrigger("third", "third");
  anim->AddTrigger("Fourth", "Fourth");
  tm->myanim = anim;

  auto* loader = root->AddComponent<LoadOnShow>();
  // A frame is 616 high, so the upper one spans -200 to -816 and the lower one starts at -836, 20
  // further down.
  GameObject* original = Picture(r, "OriginalFrame", "Original", -200, loader);
  GameObject* copy = Picture(r, "CopyFrame", "Copy", -836, loader);
  const Box a = SpotBox(level, kSpotA, {320, -180}), bBox = SpotBox(level, kSpotB, {580, -60});
  tm->firstSpot = Highlight(original, "firstSpot", a);
  tm->firstSpot_2 = Highlight(copy, "firstSpot_2", a);
  tm->secondSpot = Highlight(original, "secondSpot", bBox);
  tm->secondSpot_2 = Highlight(copy, "secondSpot_2", bBox);

  Transform* o = &original->transform();
  Transform* c = &copy->transform();
  // Adding 60 to the size and moving the corner 30 left and 30 up keeps the centre in place. The
  // fallback box at (320, -180), 160 by 120, becomes (290, -150), 220 by 180; both are centred on
  // (400, -240).
  const Vector2 pad{60, 60};
  tm->oneFingre = Finger(o, "oneFingre", Anchor::TopLeft, a.size + pad, a.offset - Vector2{30, -30});
  tm->firstbtn = TapArea(o, "firstbtn", Anchor::TopLeft, a.size + pad, a.offset - Vector2{30, -30}, tm,
                         "OnClick_firtsbtn");
  tm->twofingure = Finger(c, "twofingure", Anchor::TopLeft, bBox.size + pad, bBox.offset - Vector2{30, -30});
  tm->secondbtn = TapArea(c, "secondbtn", Anchor::TopLeft, bBox.size + pad, bBox.offset - Vector2{30, -30}, tm,
                          "OnClick_secondbtn");

  // A stand-in of the level screen's hint button, and the last step's button.
  GameObject* hintGo = Place(GameObject::Create("HintButton", r), Anchor::Bottom, {150, 150}, {0, 60});
  AddImage(hintGo, "hint", Palette::White, Palette::Warn);
  // The icon, the ring and the tap area share a centre 135 above the bottom: 60 + 75, 20 + 115 and
  // 40 + 95.
  tm->Threefingure = Finger(r, "Threefingure", Anchor::Bottom, {230, 230}, {0, 20});
  tm->Thirdbtn = TapArea(r, "Thirdbtn", Anchor::Bottom, {190, 190}, {0, 40}, tm, "OnClick_Thirdbtn");
  Button* done = MakeButton(r, "forthbtn", Anchor::Bottom, {420, 140}, {300, 65},
                            LabelStyle("Got it", "check", Palette::Good));
  BindHandler(done, tm, "OnClick_Fourthbtn");
  ctx.theme->buttons_bg.push_back(ButtonImage(done));
  tm->forthbtn = done->gameObject();
  tm->forthbtn->SetActive(false);
  tm->fourFingure = Finger(r, "fourFingure", Anchor::Bottom, {480, 200}, {300, 35});

  // The closing panel types its story, then its stars come in.
  Panel end = MakePanel(r, "end_Tutorial", {860, 760}, "Well done!");
  Transform* ec = &end.card->transform();
  GameObject* stars = MakeImage(ec, "Stars", "star", Anchor::Top, {160, 160}, {0, -150}, Palette::White, Palette::Warn);
  auto* creditz = stars->AddComponent<Animator>();
  creditz->AddState(Animator::PopIn("Open", 0.4f), true);
  // Disabled so the stars do not pop in as soon as the panel opens; the writer is given this
  // animator as Creditz.
  creditz->SetEnabled(false);
  GameObject* story = Place(GameObject::Create("Story", ec), Anchor::Center, {760, 260}, {0, -90});
  // Starts empty because the sentence belongs to the writer's story field.
  AddText(story, "", TextStyle{44, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  auto* writer = story->AddComponent<Text_Witer>();
  writer->story = zh ? "准备好了！每一关第一次过关都会增加你的每周得分：最佳玩家将赢得奖品！"
                     : "You are ready. Every first win adds to your weekly score: the best players win a prize!";
  writer->TypingDelay = 0.03f;
  writer->Creditz = creditz;
  KeepOnBack(end.root);
  tm->end_Tutorial = end.root;

  Ref<GameObject> self(root);
  CloseOnBack(root, [self] {
    if (GameObject* go = self.get()) go->SetActive(false);
  }, tm);
  // Hiding comes last, and the tutorial waits for a later SetActive(true).
  root->SetActive(false);
}

}  // namespace ShellPanels
