#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/resources/resources.h"
#include "platform/ui/ui.h"
#include "scenes/shell_panels.h"
#include "scenes/ui_kit.h"
#include "shell/lang_changer.h"
#include "shell/mainmenu.h"
#include "shell/store.h"
#include "shell/store_manager.h"
#include "state/color_setup.h"

using namespace UiKit;

namespace ShellPanels {

namespace {

constexpr float kTop = kTopBarHeight;
constexpr Vector2 kThumb{300, 533};

TextStyle Body(int size = 42) { return TextStyle{size, Palette::Ink, false, TextAnchor::MiddleCenter, true}; }

std::vector<std::string> ThemeNames(size_t count) {
  std::vector<std::string> names;
  try {
    auto doc = nlohmann::json::parse(Resources::ReadText("themes/themes.json"));
    for (auto& t : doc.at("themes")) names.push_back(t.value("name", ""));
  } catch (const std::exception&) {
    // The names are only captions: numbers will do.
  }
  for (size_t i = names.size(); i < count; ++i) names.push_back("Theme " + std::to_string(i + 1));
  if (LangChanger::StoredChinese()) {
    static const std::pair<const char*, const char*> zh[] = {
        {"Sunrise", "日出"}, {"Ocean", "海洋"}, {"Meadow", "草地"}, {"Lavender", "薰衣草"}, {"Berry", "莓果"}};
    for (auto& n : names)
      for (const auto& [en, cn] : zh)
        if (n == en) n = cn;
  }
  return names;
}

void BuildBalances(Store* store, Transform* page) {
  GameObject* row = Place(GameObject::Create("Balances", page), Anchor::Top, {1000, 110}, {0, -kTop - 30});
  Transform* r = &row->transform();
  GameObject* hints = Place(GameObject::Create("Hints", r), Anchor::Left, {320, 96}, {40, 0});
  AddImage(hints, "button_pill", Palette::Pill, Palette::Pill);
  MakeImage(&hints->transform(), "Icon", "hint", Anchor::Left, {76, 76}, {10, 0}, Palette::White, Palette::Warn);
  store->HintsCounter = MakeText(&hints->transform(), "HintsCounter", "0", Anchor::Right, {200, 80}, {-20, 0},
                                 Light(46));
  GameObject* inf = MakeImage(&hints->transform(), "infiniteCounter", "infinity", Anchor::Right, {110, 70}, {-60, 0},
                              Palette::White, Palette::White);
  inf->SetActive(false);
  store->infiniteCounter = inf;

  GameObject* gems = Place(GameObject::Create("Diamonds", r), Anchor::Right, {320, 96}, {-40, 0});
  AddImage(gems, "button_pill", Palette::Pill, Palette::Pill);
  MakeImage(&gems->transform(), "Icon", "diamond", Anchor::Left, {76, 76}, {10, 0});
  store->DiamondCurrency = MakeText(&gems->transform(), "DiamondCurrency", "0", Anchor::Right, {200, 80}, {-20, 0},
                                    Light(46));
}

GameObject* BuildThemes(const Context& ctx, Store* store, Transform* sections) {
  GameObject* section = Node(sections, "Themes");
  Transform* s = &section->transform();
  const size_t n = ctx.theme->bg_sps.size();
  std::vector<std::string> names = ThemeNames(n);
  for (size_t i = 0; i < n; ++i) {
    const int row = static_cast<int>(i) / 3, col = static_cast<int>(i) % 3;
    const int inRow = row == static_cast<int>(n - 1) / 3 ? static_cast<int>(n - row * 3) : 3;
    const float x = (col - (inRow - 1) / 2.f) * (kThumb.x + 30);
    const float y = -20 - row * (kThumb.y + 110);
    GameObject* tile = Place(GameObject::Create(std::to_string(i), s), Anchor::Top, kThumb, {x, y});
    Image* img = AddImage(tile, ctx.theme->bg_sps[i], Palette::White, Palette::Paper, true);
    img->preserveAspect = false;
    auto* button = tile->AddComponent<Button>();
    button->targetGraphic = img;
    Ref<GameObject> self(tile);
    BindClick(button, [store, self] { store->OnClick_SelectedTheme(self.get()); }, store);
    // A sample of the theme's button colour on the thumbnail.
    GameObject* swatch = MakeImage(&tile->transform(), "Swatch", "button", Anchor::Bottom, {220, 80}, {0, 30},
                                   ctx.theme->Themes_colors[i], ctx.theme->Themes_colors[i]);
    swatch->GetComponent<Image>()->preserveAspect = false;
    MakeText(&swatch->transform(), "Name", names[i], Anchor::Center, {220 - 2 * kLabelPad, 70}, {}, Light(36));
    // The applied theme carries a check on its corner.
    GameObject* applied = MakeImage(&tile->transform(), "Applied", "check", Anchor::TopRight, {76, 76}, {10, 10},
                                    Palette::White, Palette::Good);
    applied->SetActive(false);
    store->AppliedMarks.push_back(applied);
    store->Preview_sprites.push_back(ctx.theme->bg_sps[i]);
    store->Preview_Pos.push_back(ThemesPos{{0, 0}, {1, 1}});
  }
  // Shown while no preview is open.
  GameObject* mask = Place(GameObject::Create("MAsk_ThemePopup", s), Anchor::Bottom, {900, 90}, {0, 20});
  AddImage(mask, "button_pill", Palette::Pill, Palette::Pill);
  MakeText(&mask->transform(), "Text", "Tap a theme to see it", Anchor::Center, {860, 80}, {}, Light(40, false));
  store->MAsk_ThemePopup = mask;
  return section;
}

GameObject* BuildExtras(const Context& ctx, Transform* sections) {
  GameObject* section = Node(sections, "Extras");
  auto* tabs = section->AddComponent<StoreManager>();
  Transform* s = &section->transform();
  tabs->selectedItems = tabs->selectedLives = tabs->selectedLevels = SpriteOrSolid("tab_selected", Palette::Accent);
  tabs->items = tabs->lives = tabs->levels = SpriteOrSolid("tab_unselected", Color::Hex(0xe9e2d8));
  struct Tab {
    const char* name;
    const char* panelName;
    const char* label;
    const char* handler;
    Image** image;
    GameObject** panel;
    const char* icon;
    const char* text;
  };
  const Tab list[] = {
      {"itemsImage", "itemsPanel", "Hints", "ItemsClick", &tabs->itemsImage, &tabs->itemsPanel, "hint",
       "A hint points at one difference of the level. Every level has a hint button; a short video gives more."},
      {"livesImage", "livesPanel", "Lives", "LivesClick", &tabs->livesImage, &tabs->livesPanel, "heart",
       "Each level gives three lives. A tap where nothing changed costs one; a short video gives a second chance."},
      {"levelsImage", "levelsPanel", "Levels", "LevelsClick", &tabs->levelsImage, &tabs->levelsPanel, "lock",
       "Winning a level opens the next. Any locked level opens for 100 coins, or for free with a short video."}};
  for (int i = 0; i < 3; ++i) {
    GameObject* tab = Place(GameObject::Create(list[i].name, s), Anchor::Top, {300, 110}, {(i - 1) * 320.f, -10});
    Image* img = AddImage(tab, tabs->items, Palette::White, Palette::Paper, true);
    img->preserveAspect = false;
    auto* button = tab->AddComponent<Button>();
    button->targetGraphic = img;
    BindHandler(button, tabs, list[i].handler);
    MakeText(&tab->transform(), "Label", list[i].label, Anchor::Center, {260, 90}, {},
             TextStyle{44, Palette::Ink, true, TextAnchor::MiddleCenter, true});
    *list[i].image = img;

    GameObject* panel = Place(GameObject::Create(list[i].panelName, s), Anchor::Top, {940, 900}, {0, -160});
    AddImage(panel, "panel", Palette::White, Palette::Paper);
    Transform* p = &panel->transform();
    MakeImage(p, "Icon", list[i].icon, Anchor::Top, {200, 200}, {0, -90}, Palette::White, Palette::Accent);
    MakeText(p, "Text", list[i].text, Anchor::Center, {820, 300}, {0, -60}, Body(46));
    panel->SetActive(i == 0);
    *list[i].panel = panel;
  }
  (void)ctx;
  return section;
}

void BuildPreview(const Context& ctx, Store* store, Transform* page) {
  Panel pop = MakePanel(page, "preview_popup", {820, 1500}, "Preview");
  Transform* c = &pop.card->transform();
  GameObject* frame = Place(GameObject::Create("Frame", c), Anchor::Center, {580, 1031}, {0, 40});
  AddImage(frame, SpritePtr{}, Palette::Ink, Palette::Ink);
  frame->AddComponent<RectMask2D>();
  GameObject* pic = Place(GameObject::Create("PreviewImage", frame), Anchor::Center, {580, 1031});
  store->PreviewImage = AddImage(pic, SpritePtr{}, Palette::White, Palette::Paper);
  store->PreviewImage->preserveAspect = false;
  GameObject* apply = Place(GameObject::Create("UnLock_UI", c), Anchor::Bottom, {760, 150}, {0, 50});
  Button* ok = MakeButton(&apply->transform(), "OnClickApplybutton", Anchor::Center, {440, 140}, {},
                          LabelStyle("Apply", "check", Palette::Good));
  BindHandler(ok, store, "OnClickApplybutton");
  ctx.theme->buttons_bg.push_back(ButtonImage(ok));
  store->UnLock_UI = apply;
  Button* close = MakeButton(c, "OnClick_Close_PreviewPopup", Anchor::TopRight, {100, 100}, {30, 30},
                             IconStyle("close", Palette::Bad));
  BindHandler(close, store, "OnClick_Close_PreviewPopup");
  CloseOnBack(pop.root, store, "OnClick_Close_PreviewPopup");
  store->preview_popup = pop.root;
}

}  // namespace

GameObject* BuildStore(const Context& ctx) {
  GameObject* page = MakePage(ctx, "StoreScreen", "Store");
  auto* store = page->AddComponent<Store>();
  Transform* p = &page->transform();
  BuildBalances(store, p);

  // The side menu: one button per section.
  GameObject* side = Place(GameObject::Create("SideMenu", p), Anchor::Top, {1000, 130}, {0, -kTop - 160});
  auto* anim = side->AddComponent<Animator>();
  anim->AddState(Animator::FadeIn("Open", 0.2f), true);
  anim->AddState(Animator::FadeIn("Closed", 0.2f));
  anim->AddTrigger("Close", "Closed");
  store->Store_btn_anim = anim;
  const char* labels[] = {"Themes", "Extras"};
  for (int i = 0; i < 2; ++i) {
    Button* b = MakeButton(&side->transform(), "MainButtonsCalls" + std::to_string(i), Anchor::Center, {440, 120},
                           {(i == 0 ? -235.f : 235.f), 0}, LabelStyle(labels[i], "", i == 0 ? Palette::Accent : Palette::Sky));
    BindClick(b, [store, i] { store->MainButtonsCalls(i); }, store);
    if (i == 0) ctx.theme->buttons_bg.push_back(ButtonImage(b));
  }

  GameObject* sections = Stretch(GameObject::Create("SideMenus", p), 0, 40, 0, kTop + 320);
  store->SideMenus.push_back(BuildThemes(ctx, store, &sections->transform()));
  store->SideMenus.push_back(BuildExtras(ctx, &sections->transform()));
  store->SideMenus[1]->SetActive(false);

  BuildPreview(ctx, store, p);
  return page;
}

}  // namespace ShellPanels
