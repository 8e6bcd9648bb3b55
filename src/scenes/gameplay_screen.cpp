#include "scenes/gameplay_screen.h"

#include <algorithm>

#include "content/category_manager.h"
#include "gameplay/found_mark.h"
#include "gameplay/gameplay.h"
#include "gameplay/level_templates.h"
#include "gameplay/point_clicker.h"
#include "gameplay/self_destory.h"
#include "gameplay/text_witer.h"
#include "gameplay/zoom_functionality.h"
#include "platform/audio/audio.h"
#include "platform/core/screen.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "scenes/paired_backdrop.h"
#include "scenes/chinese_texts.h"
#include "scenes/ui_kit.h"
#include "state/color_setup.h"
#include "state/pref_keys.h"
#include "state/setting_screen.h"

using namespace UiKit;

namespace {

constexpr float kTopBar = 150;
constexpr float kBottomBar = 180;
const Color kBar = Color(0.08f, 0.09f, 0.16f, 0.55f);
const Color kPill = Color(0.05f, 0.06f, 0.12f, 0.45f);

TextStyle Body(int size = 44) { return TextStyle{size, Palette::Ink, false, TextAnchor::MiddleCenter, true}; }

ButtonStyle Labelled(const std::string& label, const std::string& icon = "", Color tint = Palette::Accent) {
  ButtonStyle s;
  s.label = label;
  s.icon = icon;
  s.tint = tint;
  return s;
}

// The icon art is a round badge of its own: it is the button's picture. Without the art the
// button is a plain disc of `fallback`.
ButtonStyle IconOnly(const std::string& icon, Color fallback = Palette::Accent) {
  ButtonStyle s;
  s.sprite = icon;
  s.tint = UiSprite(icon) ? Palette::White : fallback;
  return s;
}

// Wrong-tap marker: shown where the tap landed, gone after a second.
GameObject* MakeCross(Transform* parent) {
  GameObject* go = Place(GameObject::Create("Cross", parent), Anchor::Center, {110, 110});
  AddImage(go, "cross_marker", Palette::White, Palette::Bad);
  go->AddComponent<Self_Destory>()->Destroy_Time = 1.f;
  return go;
}

// The marker that flies from a found spot to its counter slot.
GameObject* MakeFlyingMarker(Transform* parent) {
  GameObject* go = Place(GameObject::Create("Particle", parent), Anchor::Center, {80, 80});
  AddImage(go, "marker", Palette::White, Palette::Warn);
  return go;
}

// The found mark: how far its ring reaches outside the spot, the ring's thickness (canvas units
// per pixel of its picture) and the check badge's size, in the picture's units.
constexpr float kMarkReach = 12;
constexpr float kMarkBorderScale = 0.42f;
constexpr float kMarkBadge = 46;

// A spot is named with its place in the level's list, which is how the game addresses it.
GameObject* MakeSpot(Transform* picture, int index, const DifferenceTemplate& d, float sx, float sy) {
  Vector2 size{d.w * sx, d.h * sy};
  // Template boxes are top-left based with y down; the picture's local space is centred, y up.
  Vector2 centre{(d.x + d.w / 2) * sx - GameplayScreen::kPictureWidth / 2,
                 GameplayScreen::kPictureHeight / 2 - (d.y + d.h / 2) * sy};
  GameObject* go = Place(GameObject::Create(std::to_string(index), picture), Anchor::Center, size, centre);
  // The spot itself is only the tap area and the record of the find (its fill); what the player
  // sees is its mark.
  static const auto* clear = new SpritePtr(SpriteOrSolid("", Palette::Clear));
  Image* img = AddImage(go, *clear, Palette::White, Palette::Clear, true);
  img->preserveAspect = false;
  auto* button = go->AddComponent<Button>();
  button->targetGraphic = img;
  auto* clicker = go->AddComponent<Point_Clicker>();
  BindClick(button, [clicker] { clicker->OnClickpoint(); }, clicker);

  // A ring a little outside the spot, so it frames the difference instead of covering it.
  const bool square = d.shape == DifferenceTemplate::Shape::Rectangle;
  GameObject* markGo = Stretch(GameObject::Create("Mark", &go->transform()), -kMarkReach, -kMarkReach, -kMarkReach,
                               -kMarkReach);
  auto* mark = markGo->AddComponent<FoundMark>();
  mark->spot = img;
  mark->ring = AddImage(markGo, square ? "found_square" : "found_round", Palette::White, Palette::Good);
  mark->ring->borderScale = kMarkBorderScale;
  GameObject* check = Place(GameObject::Create("Check", &markGo->transform()), Anchor::TopRight,
                            {kMarkBadge, kMarkBadge}, {kMarkBadge * 0.35f, kMarkBadge * 0.35f});
  mark->badge = AddImage(check, "check", Palette::White, Palette::Good);
  mark->ring->color.a = mark->badge->color.a = 0;
  return go;
}

}  // namespace

Prefab GameplayScreen::MakePuzzleTemplate(const std::string& category, const LevelTemplate& level) {
  return [category, level](Transform* parent) -> GameObject* {
    GameObject* root = GameObject::Create(category + "Puzzle" + std::to_string(level.index), parent);
    root->transform().Place(Anchor::Center, {kPictureWidth, kPictureHeight * 2 + kPictureGap});
    auto* view = root->AddComponent<ZoomFunctionality>();
    view->Cross_prefab = MakeCross;
    float sx = kPictureWidth / static_cast<float>(level.width);
    float sy = kPictureHeight / static_cast<float>(level.height);
    const std::pair<const char*, const char*> sides[] = {{"OriginalFrame", "Original"}, {"CopyFrame", "Copy"}};
    for (int side = 0; side < 2; ++side) {
      // Pivot at the centre: the picture view keeps its picture's local position around (0, 0).
      GameObject* frame = Place(GameObject::Create(sides[side].first, &root->transform()),
                                side == 0 ? Anchor::Top : Anchor::Bottom, {kPictureWidth, kPictureHeight},
                                {0, (side == 0 ? -1.f : 1.f) * kPictureHeight / 2});
      frame->transform().SetPivot(Anchor::Center);
      // Each frame clips its own picture, so a zoomed picture never covers its twin.
      frame->AddComponent<RectMask2D>();
      GameObject* pic = Place(GameObject::Create(sides[side].second, &frame->transform()), Anchor::Center,
                              {kPictureWidth, kPictureHeight});
      pic->SetLayer(Layers::UI);
      Image* img = AddImage(pic, SpritePtr{}, Palette::White, Palette::White, true);
      img->preserveAspect = false;
      (side == 0 ? view->original : view->copy) = img;
      auto& spots = side == 0 ? view->Original_Hints : view->Copy_Hints;
      for (size_t i = 0; i < level.differences.size(); ++i)
        spots.push_back(MakeSpot(&pic->transform(), static_cast<int>(i), level.differences[i], sx, sy));
    }
    return root;
  };
}

namespace {

struct Built {
  Gameplay* g = nullptr;
  Color_Setup* theme = nullptr;
  Transform* ui = nullptr;  // allCanvas
};

void Tint(Built& b, Button* button) { b.theme->buttons_bg.push_back(ButtonImage(button)); }

void BuildTopBar(Built& b, int level) {
  Gameplay* g = b.g;
  GameObject* bar = Place(GameObject::Create("TopBar", b.ui), Anchor::Top, {1080, kTopBar});
  AddImage(bar, SpritePtr{}, kBar, kBar);
  Transform* t = &bar->transform();

  GameObject* avatar = MakeImage(t, "Avatar", "ring", Anchor::Left, {118, 118}, {24, 0}, Palette::White,
                                 Palette::Paper);
  GameObject* face = MakeImage(&avatar->transform(), "AvatarImage", "profile", Anchor::Center, {100, 100}, {},
                               Palette::White, Palette::Sky);
  face->GetComponent<Image>()->circle = true;
  g->avatar_sp.push_back(face->GetComponent<Image>());

  GameObject* gems = Place(GameObject::Create("Diamonds", t), Anchor::Left, {210, 76}, {158, 0});
  AddImage(gems, "button_pill", kPill, kPill);
  MakeImage(&gems->transform(), "Icon", "diamond", Anchor::Left, {62, 62}, {8, 0});
  g->CurrencyTxt = MakeText(&gems->transform(), "CurrencyTxt", "0", Anchor::Right, {130, 64}, {-12, 0}, Light(42));

  // Wide enough that both forms of the time ("02:56", "00 : 09") keep one size clear of the clock.
  GameObject* box = Place(GameObject::Create("TimerBox", t), Anchor::Center, {280, 96}, {-10, 10});
  AddImage(box, "timer_box", Palette::White, Palette::Ink);
  // Relaxed play has no clock: the box says so instead of counting down.
  const bool relaxed = SettingScreen::RelaxedPlay();
  // The sign of no clock sits inside the box's ring, where the clock face would be.
  if (relaxed)
    MakeImage(&box->transform(), "Clock", "infinity", Anchor::Left, {46, 46}, {20, 0});
  else
    MakeImage(&box->transform(), "Clock", "clock", Anchor::Left, {62, 62}, {12, 0});
  const std::string relaxedText = PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1 ? "轻松" : "Relaxed";
  g->TimeText = MakeText(&box->transform(), "TimeText", relaxed ? relaxedText : Gameplay::FormatTime(g->TimeInSeconds),
                         Anchor::Right, {184, 76}, {-10, 0}, TextStyle{46, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  MakeText(t, "LevelLabel", "LEVEL " + std::to_string(level + 1), Anchor::Bottom, {280, 34}, {-10, 2}, Light(26));

  GameObject* lives = Place(GameObject::Create("Lives", t), Anchor::Right, {204, 70}, {-140, 0});
  for (int i = 0; i < 3; ++i) {
    GameObject* slot = MakeImage(&lives->transform(), "Life" + std::to_string(i), "heart_empty", Anchor::Left,
                                 {64, 64}, {i * 70.f, 0}, Palette::White, Color(1, 1, 1, 0.25f));
    GameObject* heart = MakeImage(&slot->transform(), "Heart", "heart", Anchor::Center, {64, 64}, {},
                                  Palette::White, Palette::Bad);
    g->lifeImage.push_back(heart->GetComponent<Image>());
  }

  Button* gear = MakeButton(t, "OnClickSettingScreen", Anchor::Right, {104, 104}, {-20, 0}, IconOnly("gear"));
  BindHandler(gear, g, "OnClickSettingScreen");
}

void BuildBottomBar(Built& b, int spots) {
  Gameplay* g = b.g;
  GameObject* bar = Place(GameObject::Create("BottomBar", b.ui), Anchor::Bottom, {1080, kBottomBar});
  AddImage(bar, SpritePtr{}, kBar, kBar);
  Transform* t = &bar->transform();

  // The row of counter slots, as long as the level has differences.
  const int shown = std::clamp(spots, 1, GameplayScreen::kCounterSlots);
  const float rowWidth = 18 + shown * 72.f;
  GameObject* row = Place(GameObject::Create("Counter", t), Anchor::Left, {rowWidth, 90}, {(880 - rowWidth) / 2, 0});
  AddImage(row, "button_pill", kPill, kPill);
  for (int i = 0; i < GameplayScreen::kCounterSlots; ++i) {
    // Pivot at the slot's centre: the flying marker lands on the slot's position.
    GameObject* slot = MakeImage(&row->transform(), "Slot" + std::to_string(i), "slot_circle", Anchor::Left,
                                 {62, 62}, {14 + 31 + i * 72.f, 0}, Palette::White, Color(1, 1, 1, 0.5f));
    slot->transform().SetPivot(Anchor::Center);
    slot->SetActive(false);
    g->points_to_solve.push_back(slot);
  }
  for (const char* name : {"slot_circle", "slot_square", "slot_diamond", "slot_heart"})
    g->points_sp.push_back(UiSprite(name));
  g->FoundHint_sp = UiSprite("slot_found");

  ButtonStyle disc;
  disc.sprite = "circle";
  disc.tint = Palette::Warn;
  Button* hint = MakeButton(t, "HintButton", Anchor::Right, {150, 150}, {-40, 0}, disc);
  BindHandler(hint, g, "OnClickHint");
  Tint(b, hint);
  GameObject* button = hint->gameObject();
  g->HintButton = button;
  // Child 0: the face without hints in stock (watch an ad); child 1: the face with hints.
  GameObject* noHint = Node(button, "NoHintFace");
  MakeImage(&noHint->transform(), "Icon", "ad_video", Anchor::Center, {92, 92}, {}, Palette::White, Palette::Ink);
  GameObject* withHint = Node(button, "HintFace");
  MakeImage(&withHint->transform(), "Icon", "hint", Anchor::Center, {100, 100}, {}, Palette::White, Palette::Paper);
  GameObject* badge = MakeImage(&button->transform(), "Counter", "round_badge", Anchor::TopRight, {64, 64}, {10, 10},
                                Palette::Bad, Palette::Bad);
  g->PlayerHintsCounter = MakeText(&badge->transform(), "PlayerHintsCounter", "0", Anchor::Center, {56, 50}, {},
                                   Light(32));
  GameObject* unlimited = MakeImage(&badge->transform(), "Unlimited", "infinity", Anchor::Center, {50, 50});
  unlimited->SetActive(false);
}

GameObject* WinStar(Transform* parent, int i, std::vector<Image*>& stars) {
  float x = (i - 1) * 190.f;
  float size = i == 1 ? 180.f : 150.f;
  GameObject* slot = MakeImage(parent, "StarSlot" + std::to_string(i), "star_empty", Anchor::Top, {size, size},
                               {x, -150.f - (i == 1 ? 0 : 24)}, Palette::White, Color(1, 1, 1, 0.2f));
  GameObject* star = MakeImage(&slot->transform(), "Star", "star", Anchor::Center, {size, size}, {},
                               Color(1, 1, 1, 0.15f), Color(1, 0.82f, 0.2f, 0.15f));
  stars.push_back(star->GetComponent<Image>());
  return slot;
}

void RewardRow(Transform* card, const std::string& name, const std::string& icon, float y, Text** out) {
  GameObject* row = Place(GameObject::Create(name, card), Anchor::Top, {520, 96}, {0, y});
  AddImage(row, "button_pill", Color(0, 0, 0, 0.08f), Color(0, 0, 0, 0.08f));
  MakeImage(&row->transform(), "Icon", icon, Anchor::Left, {76, 76}, {16, 0});
  *out = MakeText(&row->transform(), name + "Text", "0", Anchor::Right, {380, 80}, {-24, 0},
                  TextStyle{50, Palette::Ink, true, TextAnchor::MiddleRight, true});
}

void BuildPanels(Built& b) {
  Gameplay* g = b.g;
  Transform* ui = b.ui;

  // Welcome banner: "Prelevel" carries the text and its writer; its card is the sibling drawn just
  // before it, larger than the text's box, so the wrapped lines keep clear of the card's edges.
  GameObject* card = Place(GameObject::Create("PrelevelCard", ui), Anchor::Top, {980, 160}, {0, -kTopBar - 35});
  AddImage(card, "panel", Color(1, 1, 1, 0.94f), Palette::Paper);
  card->SetActive(false);
  GameObject* pre = Place(GameObject::Create("Prelevel", ui), Anchor::Top, {860, 130}, {0, -kTopBar - 50});
  AddText(pre, Text_Witer::kWelcome, Body(42));
  pre->AddComponent<Text_Witer>();
  pre->AddComponent<PairedBackdrop>()->backdrop = card;
  pre->SetActive(false);
  g->Prelevel = pre;

  Panel extra = MakePanel(ui, "extraLevelPopup", {860, 700}, "Bonus Level!");
  MakeImage(&extra.card->transform(), "Coin", "coin", Anchor::Top, {150, 150}, {0, -140});
  MakeText(&extra.card->transform(), "Message", "Every fifth level pays 200 coins.\nGood luck!", Anchor::Center,
           {740, 200}, {0, -20}, Body(46));
  Button* play = MakeButton(&extra.card->transform(), "CloseExtraLevel", Anchor::Bottom, {420, 130}, {0, 60},
                            Labelled("Play", "play", Palette::Good));
  BindHandler(play, g, "CloseExtraLevel");
  CloseOnBack(extra.root, g, "CloseExtraLevel");
  g->extraLevelPopup = extra.root;

  Panel ads = MakePanel(ui, "adsDisclaimer", {880, 760}, "Heads up");
  MakeImage(&ads.card->transform(), "Icon", "ad_video", Anchor::Top, {140, 140}, {0, -140});
  MakeText(&ads.card->transform(), "Message",
           "Twinpix is free thanks to short video ads. You choose when to watch one: for a hint, more time or a "
           "second chance.",
           Anchor::Center, {760, 260}, {0, -40}, Body(42));
  Button* ok = MakeButton(&ads.card->transform(), "CloseAdDisclaimer", Anchor::Bottom, {420, 130}, {0, 60},
                          Labelled("Got it", "check", Palette::Good));
  BindHandler(ok, g, "CloseAdDisclaimer");
  CloseOnBack(ads.root, g, "CloseAdDisclaimer");
  g->adsDisclaimer = ads.root;

  // Settings: the panel object carries its SettingScreen, which hides the panel on close.
  Panel set = MakePanel(ui, "SettingScreen", {860, 940}, "Settings");
  auto* screen = set.root->AddComponent<::SettingScreen>();
  screen->on_off[0] = UiSprite("toggle_off");
  screen->on_off[1] = UiSprite("toggle_on");
  auto* pop = set.card->AddComponent<Animator>();
  pop->AddState(Animator::PopIn(), true);
  screen->openAnimation = pop;
  struct Row { const char* label; const char* icon; const char* handler; Image** image; SettingScreen::RowIcon* look; };
  const Row rows[] = {{"Sound", "sound", "OnClickSoundbtn", &screen->sound_img, &screen->sound_icon},
                      {"Music", "music", "OnClickMusicbtn", &screen->music_img, &screen->music_icon},
                      {"Vibration", "vib", "OnClickVibbtn", &screen->vib_img, &screen->vib_icon}};
  for (int i = 0; i < 3; ++i) {
    float y = -180.f - i * 150.f;
    std::string icon = rows[i].icon;
    GameObject* iconGo = MakeImage(&set.card->transform(), std::string(rows[i].label) + "Icon", icon + "_on",
                                   Anchor::Top, {90, 90}, {-300, y}, Palette::White, Palette::Accent);
    *rows[i].look = {iconGo->GetComponent<Image>(), UiSprite(icon + "_off"), UiSprite(icon + "_on")};
    MakeText(&set.card->transform(), std::string(rows[i].label) + "Label", rows[i].label, Anchor::Top, {360, 90},
             {-40, y}, TextStyle{50, Palette::Ink, true, TextAnchor::MiddleLeft, true});
    ButtonStyle toggle;
    toggle.sprite = "toggle_on";
    toggle.tint = Palette::White;
    Button* sw = MakeButton(&set.card->transform(), rows[i].handler, Anchor::Top, {170, 90}, {270, y}, toggle);
    BindHandler(sw, screen, rows[i].handler);
    *rows[i].image = ButtonImage(sw);
  }
  Button* close = MakeButton(&set.card->transform(), "OnClickClose", Anchor::TopRight, {100, 100}, {30, 30},
                             IconOnly("close", Palette::Bad));
  BindHandler(close, screen, "OnClickClose");
  CloseOnBack(set.root, screen, "OnClickClose");
  // On the level screen, home goes through the level so that the finds so far are kept.
  Button* home = MakeButton(&set.card->transform(), "OnClickHomeButton", Anchor::Bottom, {420, 130}, {0, 60},
                            Labelled("Levels", "home"));
  BindHandler(home, g, "OnClickHomeButton");
  Tint(b, home);
  g->SettingScreen = set.root;

  // Win panel.
  Panel win = MakePanel(ui, "GameWinText", {900, 1020}, "Well done!");
  Transform* wc = &win.card->transform();
  for (int i = 0; i < 3; ++i) WinStar(wc, i, g->GameWinstars);
  // "LEVEL" is wider than the number: the gap between them sits right of the centre, so the pair
  // reads as centred for one to three digits.
  GameObject* lvl = Place(GameObject::Create("Level", wc), Anchor::Top, {400, 70}, {25, -380});
  MakeText(&lvl->transform(), "Label", "LEVEL", Anchor::Left, {200, 70}, {},
           TextStyle{44, Palette::Ink, false, TextAnchor::MiddleRight, true});
  g->levelText = MakeText(&lvl->transform(), "levelText", "", Anchor::Right, {180, 70}, {},
                          TextStyle{48, Palette::Ink, true, TextAnchor::MiddleLeft, true});
  RewardRow(wc, "coins", "coin", -480, &g->coinsText);
  RewardRow(wc, "DiamondsGain", "diamond", -600, &g->DiamondsGainText);
  const std::tuple<const char*, const char*, float, Vector2> winButtons[] = {
      {"OnClickHomeButton", "home", -300, {150, 150}},
      {"OnClickReplayButton", "replay", -120, {150, 150}},
  };
  for (const auto& [handler, icon, x, size] : winButtons) {
    Button* bt = MakeButton(wc, handler, Anchor::Bottom, size, {x, 70}, IconOnly(icon, Palette::Sky));
    BindHandler(bt, g, handler);
  }
  Button* next = MakeButton(wc, "OnClickNextButton", Anchor::Bottom, {360, 150}, {170, 70},
                            Labelled("Next", "next", Palette::Good));
  BindHandler(next, g, "OnClickNextButton");
  Tint(b, next);
  // The won level is left as its home button leaves it.
  CloseOnBack(win.root, g, "OnClickHomeButton");
  g->GameWinText = win.root;

  // Loss panel with its two variants.
  Panel lose = MakePanel(ui, "GameOVerText", {900, 1040}, "Level failed");
  Transform* lc = &lose.card->transform();
  struct Variant { const char* name; const char* icon; const char* text; const char* handler; const char* offer;
                   GameObject** field; };
  const Variant variants[] = {
      {"gameOverTime", "clock", "Time's up!", "ShowVideoAd_forOneMoreTime", "+30 s", &g->gameOverTime},
      {"gameOverLives", "heart", "Out of lives!", "ShowVideoAd_forOneMorechance", "+1 life", &g->gameOverLives}};
  for (const Variant& v : variants) {
    GameObject* node = Place(GameObject::Create(v.name, lc), Anchor::Top, {820, 560}, {0, -130});
    MakeImage(&node->transform(), "Icon", v.icon, Anchor::Top, {160, 160}, {0, -20}, Palette::White, Palette::Bad);
    MakeText(&node->transform(), "Message", v.text, Anchor::Top, {760, 90}, {0, -200},
             TextStyle{58, Palette::Ink, true, TextAnchor::MiddleCenter, true});
    MakeText(&node->transform(), "Offer", "Watch a short video to keep going", Anchor::Top, {760, 70}, {0, -290},
             Body(38));
    Button* ad = MakeButton(&node->transform(), v.handler, Anchor::Top, {520, 140}, {0, -380},
                            Labelled(v.offer, "ad_video", Palette::Good));
    BindHandler(ad, g, v.handler);
    node->SetActive(false);
    *v.field = node;
  }
  Button* loseHome = MakeButton(lc, "OnClickHomeButton", Anchor::Bottom, {150, 150}, {-110, 70},
                                IconOnly("home", Palette::Sky));
  BindHandler(loseHome, g, "OnClickHomeButton");
  Button* retry = MakeButton(lc, "OnClickReplayButton", Anchor::Bottom, {150, 150}, {110, 70},
                             IconOnly("replay", Palette::Sky));
  BindHandler(retry, g, "OnClickReplayButton");
  // No cost: it shows the missed differences and the level stays lost.
  Button* showMe = MakeButton(lc, "OnClickShowMissed", Anchor::Bottom, {420, 120}, {0, 250},
                              Labelled("Show me", "hint", Palette::Sky));
  BindHandler(showMe, g, "OnClickShowMissed");
  g->ShowMissedButton = showMe->gameObject();
  CloseOnBack(lose.root, g, "OnClickHomeButton");
  g->GameOVerText = lose.root;

  // Once the missed differences are marked: a strip over the bottom bar leaves the pictures in
  // sight, with the ways out of the lost level.
  GameObject* missed = Place(GameObject::Create("MissedBar", ui), Anchor::Bottom, {1080, kBottomBar + 20}, {});
  AddImage(missed, "panel", Palette::White, Palette::Paper, true);
  MakeText(&missed->transform(), "Message", "All differences shown", Anchor::Left, {640, 120}, {40, 0},
           TextStyle{42, Palette::Ink, true, TextAnchor::MiddleLeft, true});
  const std::pair<const char*, const char*> missedButtons[] = {{"OnClickHomeButton", "home"},
                                                               {"OnClickReplayButton", "replay"}};
  float missedX = -210;
  for (const auto& [handler, icon] : missedButtons) {
    Button* bt = MakeButton(&missed->transform(), handler, Anchor::Right, {140, 140}, {missedX, 0},
                            IconOnly(icon, Palette::Sky));
    BindHandler(bt, g, handler);
    missedX += 180;
  }
  missed->SetActive(false);
  g->MissedBar = missed;

  // Help, offered above the loss panel the first time a level is lost.
  // As large as the loss card it covers.
  Panel help = MakePanel(ui, "HelpPopup", {900, 1040}, "Need a hand?");
  Transform* hc = &help.card->transform();
  MakeImage(hc, "Icon", "ad_video", Anchor::Top, {160, 160}, {0, -150});
  MakeText(hc, "Message", "Watch a short video and play on with 30 seconds and an extra life.", Anchor::Top,
           {760, 220}, {0, -330}, Body(46));
  Button* timeHelp = MakeButton(hc, "OnClick_TimeHelp", Anchor::Bottom, {360, 150}, {-200, 110},
                                Labelled("+30 s", "clock", Palette::Good));
  BindHandler(timeHelp, g, "OnClick_TimeHelp");
  Button* lifeHelp = MakeButton(hc, "OnClick_LifeHelp", Anchor::Bottom, {360, 150}, {200, 110},
                                Labelled("+1 life", "heart", Palette::Good));
  BindHandler(lifeHelp, g, "OnClick_LifeHelp");
  Button* closeHelp = MakeButton(hc, "OnClickCloseHelp", Anchor::TopRight, {100, 100}, {30, 30},
                                 IconOnly("close", Palette::Bad));
  BindHandler(closeHelp, g, "OnClickCloseHelp");
  CloseOnBack(help.root, g, "OnClickCloseHelp");
  g->HelpPopup = help.root;

  Panel rate = MakePanel(ui, "RateUsPanel", {860, 760}, "Enjoying Twinpix?");
  Transform* rc = &rate.card->transform();
  for (int i = 0; i < 5; ++i)
    MakeImage(rc, "Star" + std::to_string(i), "star", Anchor::Top, {110, 110}, {(i - 2) * 125.f, -170},
              Palette::White, Palette::Warn);
  MakeText(rc, "Message", "A rating helps other players find us.", Anchor::Center, {740, 120}, {0, -10}, Body(42));
  Button* rateBtn = MakeButton(rc, "OnClick_rateUs_btn", Anchor::Bottom, {380, 130}, {-200, 60},
                               Labelled("Rate", "star", Palette::Good));
  BindHandler(rateBtn, g, "OnClick_rateUs_btn");
  Button* later = MakeButton(rc, "CloseRateUs", Anchor::Bottom, {300, 130}, {210, 60}, Labelled("Later", "", Palette::Sky));
  BindHandler(later, g, "CloseRateUs");
  CloseOnBack(rate.root, g, "CloseRateUs");
  g->RateUsPanel = rate.root;

  Panel missing = MakePanel(ui, "MissingLevel", {860, 640}, "Level not available");
  MakeText(&missing.card->transform(), "Message", "This level can't be opened. Please pick another one.",
           Anchor::Center, {740, 220}, {0, 0}, Body(46));
  g->missingLevelMessage = missing.root;
}

}  // namespace

void GameplayScreen::Build(Scene&) {
  const std::string category = CategoryManager::currentCategory;
  const int level = PlayerPrefs::GetInt(PrefKeys::selectedLevel, 0);

  // Portrait, matched on width: taller phones get more room above and below the pictures.
  auto [root, theme] = MakeThemedCanvas(kName);
  Transform* t = &root->transform();

  Built b;
  b.theme = theme;

  Gameplay* g = root->AddComponent<Gameplay>();
  b.g = g;
  g->RateUsLink = Settings::GetString("app.store_url");
  g->hintAudio = root->AddComponent<AudioSource>();  // no clip: the hint sound is Sound_Manager's, which obeys "Sound"
  if (const LevelTemplate* selected = LevelTemplates::Find(category, level)) g->TimeInSeconds = selected->time_limit;

  for (const char* cat : {"Anime", "Lifestyle"}) {
    auto& list = std::string(cat) == "Anime" ? g->animePuzzles : g->lifestylePuzzles;
    list.resize(PrefKeys::kLevelsPerCategory);
    for (const LevelTemplate& lt : LevelTemplates::All(cat))
      if (lt.index >= 0 && lt.index < PrefKeys::kLevelsPerCategory) list[lt.index] = MakePuzzleTemplate(cat, lt);
  }
  g->Particle = MakeFlyingMarker;

  // White backing cards behind the two pictures.
  GameObject* backdrop = Stretch(GameObject::Create("PictureBackdrop", t), 0, kBottomBar, 0, kTopBar);
  for (int side = 0; side < 2; ++side) {
    float y = (kPictureHeight + kPictureGap) / 2 * (side == 0 ? 1 : -1);
    MakeImage(&backdrop->transform(), side == 0 ? "OriginalCard" : "CopyCard", "panel", Anchor::Center,
              {kPictureWidth + 20, kPictureHeight + 20}, {0, y}, Palette::White, Palette::White);
  }
  GameObject* puzzle = Stretch(GameObject::Create("PuzzleParent", t), 0, kBottomBar, 0, kTopBar);
  g->PuzzleParent = &puzzle->transform();

  GameObject* all = Node(t, "allCanvas");
  g->allCanvas = all;
  b.ui = &all->transform();

  BuildTopBar(b, level);
  const LevelTemplate* selected = LevelTemplates::Find(category, level);
  BuildBottomBar(b, selected ? static_cast<int>(selected->differences.size()) : GameplayScreen::kCounterSlots);

  GameObject* hints = Node(b.ui, "HintHighlights");
  for (GameObject** ring : {&g->WhiteHint, &g->WhiteHint_2}) {
    GameObject* go = MakeImage(&hints->transform(), ring == &g->WhiteHint ? "WhiteHint" : "WhiteHint_2", "hint_ring",
                               Anchor::Center, {180, 180}, {}, Palette::White, Color(1, 1, 1, 0.6f));
    go->AddComponent<Animator>()->AddState(Animator::Pulse(), true);
    go->SetActive(false);
    *ring = go;
  }

  BuildPanels(b);
  // Home keeps the finds so far, as the settings panel's home button does.
  BackOnScreen(root, g, "OnClickHomeButton");
  ChineseTexts::Add(root, ChineseTexts::Gameplay());
}

void RegisterGameplayScreen() { SceneManager::Register(GameplayScreen::kName, GameplayScreen::kBuildIndex, GameplayScreen::Build); }
