#include "scenes/profile_panel.h"
#include "social/profile_screen.h"
#include "scenes/level_selection_screen.h"

#include "content/category_manager.h"
#include "content/loading_manager.h"
#include "content/select_level.h"
#include "content/selection_screen_entity.h"
#include "gameplay/unlock_level_popup.h"
#include "platform/core/screen.h"
#include "platform/ui/ui.h"
#include "scenes/chinese_texts.h"
#include "scenes/ui_kit.h"
#include "state/color_setup.h"

using namespace UiKit;

namespace {

constexpr float kTopBar = kTopBarHeight;
constexpr Color kBar = Palette::Bar;
constexpr Color kPill = Palette::Pill;

TextStyle Body(int size = 44) { return TextStyle{size, Palette::Ink, false, TextAnchor::MiddleCenter, true}; }

struct Built {
  Select_Level* grid = nullptr;
  Color_Setup* theme = nullptr;
  Transform* ui = nullptr;  // allCanvas
};

void BuildTopBar(Built& b) {
  Select_Level* grid = b.grid;
  GameObject* bar = Place(GameObject::Create("TopBar", b.ui), Anchor::Top, {1080, kTopBar});
  AddImage(bar, SpritePtr{}, kBar, kBar);
  Transform* t = &bar->transform();

  Button* back = MakeButton(t, "OnClick_BACKbtn", Anchor::Left, {120, 120}, {24, 0}, IconStyle("back"));
  BindHandler(back, grid, "OnClick_BACKbtn");
  b.theme->buttons_bg.push_back(ButtonImage(back));

  ButtonStyle ring = IconStyle("", Palette::White, "ring");
  Button* profile = MakeButton(t, "OpenProfileScreem", Anchor::Left, {124, 124}, {168, 0}, ring);
  BindHandler(profile, grid, "OpenProfileScreem");
  GameObject* face = MakeImage(&profile->transform(), "Display_Avatrs", "profile", Anchor::Center, {104, 104}, {},
                               Palette::White, Palette::Sky);
  face->GetComponent<Image>()->circle = true;
  grid->Display_Avatrs.push_back(face->GetComponent<Image>());

  MakeText(t, "Title", CategoryManager::currentCategory, Anchor::Center, {300, 90}, {-30, 0}, Light(54));

  GameObject* gems = Place(GameObject::Create("Diamonds", t), Anchor::Right, {230, 80}, {-168, 0});
  AddImage(gems, "button_pill", kPill, kPill);
  MakeImage(&gems->transform(), "Icon", "diamond", Anchor::Left, {62, 62}, {10, 0});
  grid->DiamondCurrency = MakeText(&gems->transform(), "DiamondCurrency", "0", Anchor::Right, {150, 66}, {-14, 0},
                                   Light(42));

  Button* home = MakeButton(t, "OnClick_playbtn", Anchor::Right, {120, 120}, {-24, 0}, IconStyle("home"));
  BindHandler(home, grid, "OnClick_playbtn");
  b.theme->buttons_bg.push_back(ButtonImage(home));
}

void BuildGridView(Built& b) {
  // The view takes hits over its whole area, so a drag between tiles scrolls too.
  GameObject* view = Stretch(GameObject::Create("Scroll View", b.ui), 0, 0, 0, kTopBar);
  AddImage(view, SpritePtr{}, Palette::Clear, Palette::Clear, true);
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->scrollSensitivity = 120;
  GameObject* viewport = Node(view, "Viewport");
  viewport->AddComponent<RectMask2D>();
  GameObject* content = GameObject::Create("All_parents", &viewport->transform());
  Transform& ct = content->transform();
  ct.SetAnchors({0, 1}, {1, 1});
  ct.SetPivot({0.5f, 1});
  ct.SetSizeDelta({0, 0});
  ct.SetAnchoredPosition({0, 0});
  scroll->content = &ct;
  scroll->viewport = &viewport->transform();
  b.grid->All_parents = &ct;
  b.grid->rowTemplate = LevelSelectionScreen::MakeRowTemplate();
  b.grid->tileTemplate = LevelSelectionScreen::MakeTileTemplate();
}

void BuildProgressPopup(Built& b) {
  Select_Level* grid = b.grid;
  Panel p = MakePanel(b.ui, "ProgressPopup", {880, 820}, "Solved!");
  Transform* c = &p.card->transform();
  MakeImage(c, "Icon", "check", Anchor::Top, {150, 150}, {0, -140}, Palette::Good, Palette::Good);
  MakeText(c, "Message", "You found every difference here. Look at it again or play it from the start.",
           Anchor::Center, {760, 200}, {0, -20}, Body(44));
  Button* preview = MakeButton(c, "OnClickPreviewProgress", Anchor::Bottom, {360, 140}, {-195, 70},
                               LabelStyle("View", "check", Palette::Sky));
  BindHandler(preview, grid, "OnClickPreviewProgress");
  Button* reset = MakeButton(c, "OnClickResetProgress", Anchor::Bottom, {360, 140}, {195, 70},
                             LabelStyle("Replay", "replay", Palette::Good));
  BindHandler(reset, grid, "OnClickResetProgress");
  b.theme->buttons_bg.push_back(ButtonImage(reset));
  Button* close = MakeButton(c, "OnClickCloseProgressPopup", Anchor::TopRight, {100, 100}, {30, 30},
                             IconStyle("close", Palette::Bad));
  BindHandler(close, grid, "OnClickCloseProgressPopup");
  CloseOnBack(p.root, grid, "OnClickCloseProgressPopup");
  grid->ProgressPopup = p.root;
}

// A close button that only hides its panel; the back press does the same.
void CloseButton(Transform* card, GameObject* panel) {
  Button* close = MakeButton(card, "Close", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  Ref<GameObject> target(panel);
  auto hide = [target] {
    if (GameObject* go = target.get()) go->SetActive(false);
  };
  BindClick(close, hide);
  CloseOnBack(panel, hide);
}

void BuildUnlockPopup(Built& b, GameObject* allCanvas) {
  GameObject* holder = Node(b.ui, "UnlockLevelPopup");
  auto* unlock = holder->AddComponent<UnlockLevelPopup>();
  unlock->allCanvas = allCanvas;
  Transform* h = &holder->transform();

  Panel offer = MakePanel(h, "popup", {880, 980}, "Locked level");
  Transform* oc = &offer.card->transform();
  MakeImage(oc, "Icon", "lock", Anchor::Top, {150, 150}, {0, -140}, Palette::White, Palette::Ink);
  GameObject* lvl = Place(GameObject::Create("Level", oc), Anchor::Top, {420, 80}, {0, -310});
  MakeText(&lvl->transform(), "Label", "LEVEL", Anchor::Left, {220, 80}, {},
           TextStyle{48, Palette::Ink, false, TextAnchor::MiddleRight, true});
  unlock->levelText = MakeText(&lvl->transform(), "levelText", "", Anchor::Right, {180, 80}, {},
                               TextStyle{56, Palette::Ink, true, TextAnchor::MiddleLeft, true});
  MakeText(oc, "Message", "Open it with 100 coins, or for free with a short video.", Anchor::Center, {760, 150},
           {0, -30}, Body(42));
  Button* pay = MakeButton(oc, "UnlockLevel", Anchor::Bottom, {360, 150}, {-195, 70},
                           LabelStyle("100", "coin", Palette::Good));
  BindHandler(pay, unlock, "UnlockLevel");
  b.theme->buttons_bg.push_back(ButtonImage(pay));
  Button* ad = MakeButton(oc, "UnlockWithAd", Anchor::Bottom, {360, 150}, {195, 70},
                          LabelStyle("Free", "ad_video", Palette::Sky));
  BindHandler(ad, unlock, "UnlockWithAd");
  CloseButton(oc, offer.root);
  unlock->popup = offer.root;

  Panel coins = MakePanel(h, "showGetCoins", {860, 800}, "Need more coins");
  Transform* gc = &coins.card->transform();
  MakeImage(gc, "Icon", "coin", Anchor::Top, {150, 150}, {0, -140}, Palette::White, Palette::Warn);
  MakeText(gc, "Message", "Unlocking costs 100 coins. Watch a short video to get 200 coins.", Anchor::Center,
           {740, 200}, {0, -30}, Body(44));
  Button* watch = MakeButton(gc, "WatchAdForCoins", Anchor::Bottom, {460, 150}, {0, 70},
                             LabelStyle("+200", "ad_video", Palette::Good));
  BindHandler(watch, unlock, "WatchAdForCoins");
  b.theme->buttons_bg.push_back(ButtonImage(watch));
  CloseButton(gc, coins.root);
  unlock->showGetCoins = coins.root;

  Panel reward = MakePanel(h, "coinRewardAfterAd", {800, 700}, "+200 coins");
  Transform* rc = &reward.card->transform();
  MakeImage(rc, "Icon", "coin", Anchor::Top, {170, 170}, {0, -140}, Palette::White, Palette::Warn);
  MakeText(rc, "Message", "The coins are in your wallet.", Anchor::Center, {700, 120}, {0, -40}, Body(46));
  Button* ok = MakeButton(rc, "Ok", Anchor::Bottom, {360, 140}, {0, 60}, LabelStyle("Great", "check", Palette::Good));
  Ref<GameObject> rewardPanel(reward.root);
  BindClick(ok, [rewardPanel] {
    if (GameObject* go = rewardPanel.get()) go->SetActive(false);
  });
  CloseButton(rc, reward.root);
  unlock->coinRewardAfterAd = reward.root;
}

void BuildLoadingPanel(Built& b) {
  GameObject* holder = Node(b.ui, "LoadingManager");
  auto* loading = holder->AddComponent<LoadingManager>();
  GameObject* panel = Node(holder, "loadingPanelUI");
  AddImage(panel, SpritePtr{}, Palette::Dim, Palette::Dim, true);
  GameObject* card = Place(GameObject::Create("Card", &panel->transform()), Anchor::Center, {620, 260});
  AddImage(card, "panel", Palette::White, Palette::Paper);
  MakeText(&card->transform(), "Text", "Loading...", Anchor::Center, {520, 120}, {},
           TextStyle{60, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  card->AddComponent<Animator>()->AddState(Animator::Pulse(), true);
  panel->SetActive(false);
  // The level opens a second later; the back press waits for it like a tap does.
  KeepOnBack(panel);
  loading->loadingPanelUI = panel;
}

}  // namespace

Prefab LevelSelectionScreen::MakeRowTemplate() {
  return [](Transform* parent) -> GameObject* { return GameObject::Create("Row", parent); };
}

Prefab LevelSelectionScreen::MakeTileTemplate() {
  // The looks are loaded once and shared by every tile.
  SpritePtr solved = SpriteOrSolid("tile_solved", Color::Hex(0x9be3b5));
  SpritePtr unlocked = SpriteOrSolid("tile_unlocked", Color::Hex(0xfdf6ec));
  SpritePtr locked = SpriteOrSolid("tile_locked", Color::Hex(0x8d8f9e));
  SpritePtr solvedBadge = SpriteOrSolid("tile_badge_solved", Color::Hex(0x7d7483));
  SpritePtr lockedBadge = SpriteOrSolid("tile_badge_locked", Color::Hex(0x8f8795));
  return [solved, unlocked, locked, solvedBadge, lockedBadge](Transform* parent) -> GameObject* {
    GameObject* go = Place(GameObject::Create("Tile", parent), Anchor::Center, {kTileSize, kTileSize});
    auto* img = go->AddComponent<Image>();
    img->sprite = unlocked;
    img->preserveAspect = false;
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = img;
    auto* tile = go->AddComponent<SelectionScreenEntity>();
    tile->thisimage = img;
    tile->solvedImage = solved;
    tile->unlockedImage = unlocked;
    tile->lockedImage = locked;
    GameObject* number =
        Stretch(GameObject::Create("lvlText", go), kNumberSide, kNumberBottom, kNumberSide, kNumberTop);
    tile->lvlText = AddText(number, "", TextStyle{84, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  tile->lvlText->followsSizeScale = false;  // three digits already fill the tile
    // Drawn after the number and never a tap target: a tap on it reaches the tile.
    GameObject* badge = Place(GameObject::Create("Badge", go), Anchor::TopRight, {kBadgeSize, kBadgeSize},
                              {kBadgeReach, kBadgeReach});
    tile->badge = AddImage(badge, lockedBadge, Palette::White, Palette::White);
    tile->badge->preserveAspect = false;
    tile->solvedBadge = solvedBadge;
    tile->lockedBadge = lockedBadge;
    BindHandler(button, tile, "OnClickLevel");
    return go;
  };
}

void LevelSelectionScreen::Build(Scene&) {
  // Matched on width: taller phones see more rows.
  auto [rootGo, theme] = MakeThemedCanvas(kName);
  Transform* root = &rootGo->transform();

  Built b;
  b.theme = theme;

  // The grid is built when the screen object wakes, once every field below is set.
  b.grid = rootGo->AddComponent<Select_Level>();
  GameObject* all = Node(root, "allCanvas");
  b.ui = &all->transform();

  BuildGridView(b);
  BuildTopBar(b);

  // The profile editor the avatar button opens.
  GameObject* profile = MakeProfilePanel(b.ui, "profileScreen")->panel;
  b.grid->profileScreen = profile;

  BuildProgressPopup(b);
  BuildUnlockPopup(b, all);
  BuildLoadingPanel(b);
  BackOnScreen(rootGo, b.grid, "OnClick_BACKbtn");
  ChineseTexts::Add(rootGo, ChineseTexts::LevelSelection());
}

void RegisterLevelSelectionScreen() {
  SceneManager::Register(LevelSelectionScreen::kName, LevelSelectionScreen::kBuildIndex, LevelSelectionScreen::Build);
}
