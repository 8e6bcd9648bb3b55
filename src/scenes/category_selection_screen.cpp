#include "scenes/profile_panel.h"
#include "social/profile_screen.h"
#include "scenes/category_selection_screen.h"

#include "content/categories_new_selection.h"
#include "content/category_selection.h"
#include "platform/core/log.h"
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

struct Built {
  CategorySelection* screen = nullptr;
  Color_Setup* theme = nullptr;
  Transform* root = nullptr;
};

void BuildTopBar(Built& b) {
  GameObject* bar = Place(GameObject::Create("TopBar", b.root), Anchor::Top, {1080, kTopBar});
  AddImage(bar, SpritePtr{}, kBar, kBar);
  Transform* t = &bar->transform();

  Button* home = MakeButton(t, "OnClickHomebtn", Anchor::Left, {120, 120}, {24, 0}, IconStyle("home"));
  BindHandler(home, b.screen, "OnClickHomebtn");
  b.theme->buttons_bg.push_back(ButtonImage(home));

  GameObject* gems = Place(GameObject::Create("Diamonds", t), Anchor::Center, {260, 84});
  AddImage(gems, "button_pill", kPill, kPill);
  MakeImage(&gems->transform(), "Icon", "diamond", Anchor::Left, {66, 66}, {10, 0});
  b.screen->DiamondCurrency = MakeText(&gems->transform(), "DiamondCurrency", "0", Anchor::Right, {170, 70},
                                       {-16, 0}, Light(44));

  ButtonStyle ring = IconStyle("", Palette::White, "ring");
  Button* profile = MakeButton(t, "OpenProfileScreen", Anchor::Right, {124, 124}, {-24, 0}, ring);
  BindHandler(profile, b.screen, "OpenProfileScreen");
  GameObject* face = MakeImage(&profile->transform(), "Display_Avatrs", "profile", Anchor::Center, {104, 104}, {},
                               Palette::White, Palette::Sky);
  face->GetComponent<Image>()->circle = true;
  b.screen->Display_Avatrs.push_back(face->GetComponent<Image>());
}

// One tab's content: the category's card and a caption.
GameObject* MakeCategoryPanel(Transform* parent, const std::string& name, const std::string& card,
                              const std::string& caption, Color fallback) {
  GameObject* panel = Node(parent, name);
  GameObject* cardGo = MakeImage(&panel->transform(), "Card", card, Anchor::Center, {940, 627}, {0, 40},
                                 Palette::White, fallback);
  cardGo->GetComponent<Image>()->preserveAspect = true;
  MakeText(&panel->transform(), "Caption", caption, Anchor::Center, {900, 80}, {0, -330},
           TextStyle{46, Palette::White, false, TextAnchor::MiddleCenter, true});
  return panel;
}

void BuildTabs(Built& b) {
  GameObject* chooserGo = Node(b.root, "CategoriesNewSelection");
  auto* chooser = chooserGo->AddComponent<CategoriesNewSelection>();
  Transform* t = &chooserGo->transform();
  chooser->cartoonsSelected = SpriteOrSolid("tab_anime_selected", Color::Hex(0xe8578a));
  chooser->cartoonsUnselected = SpriteOrSolid("tab_anime_unselected", Color::Hex(0xf7e3ea));
  chooser->fantasySelected = SpriteOrSolid("tab_lifestyle_selected", Color::Hex(0x2aa79b));
  chooser->fantasyUnselected = SpriteOrSolid("tab_lifestyle_unselected", Color::Hex(0xdff3f0));

  const struct {
    const char* name;
    const char* handler;
    const char* label;
    float x;
    Image** field;
  } tabs[] = {{"categoryImage_1", "CartoonSelect", "Anime", -245, &chooser->categoryImage_1},
              {"categoryImage_2", "FantasySelect", "Lifestyle", 245, &chooser->categoryImage_2}};
  for (const auto& tab : tabs) {
    GameObject* go = Place(GameObject::Create(tab.name, t), Anchor::Top, {460, 140}, {tab.x, -kTopBar - 330});
    Image* img = AddImage(go, SpritePtr{}, Palette::White, Palette::White, true);
    img->preserveAspect = false;
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = img;
    BindHandler(button, b.screen, "PlaySoundOnly");
    BindHandler(button, chooser, tab.handler);
    // Without the tab art the name stays readable on the plain tab.
    if (!UiSprite("tab_anime_selected"))
      MakeText(&go->transform(), "Label", tab.label, Anchor::Center, {400, 100}, {},
               TextStyle{50, Palette::Ink, true, TextAnchor::MiddleCenter, true});
    *tab.field = img;
  }

  GameObject* panels = Stretch(GameObject::Create("Panels", t), 0, 330, 0, kTopBar + 500);
  chooser->cartoonsPanel = MakeCategoryPanel(&panels->transform(), "cartoonsPanel", "card_anime",
                                             "250 levels drawn in anime style", Color::Hex(0x8f7ad6));
  chooser->fantasyPanel = MakeCategoryPanel(&panels->transform(), "fantasyPanel", "card_lifestyle",
                                            "250 levels of everyday scenes", Color::Hex(0xf2b38a));

  const struct {
    const char* name;
    const char* category;
    Button** field;
  } plays[] = {{"playbuttonAnime", "Anime", &chooser->playbuttonAnime},
               {"playbuttonlifestyle", "Lifestyle", &chooser->playbuttonlifestyle}};
  for (const auto& p : plays) {
    Button* play = MakeButton(t, p.name, Anchor::Bottom, {560, 170}, {0, 150}, LabelStyle("Play", "play", Palette::Good));
    CategorySelection* screen = b.screen;
    std::string category = p.category;
    BindClick(play, [screen, category] { screen->SelectCategory(category); }, screen);
    b.theme->buttons_bg.push_back(ButtonImage(play));
    *p.field = play;
  }
}

}  // namespace

void CategorySelectionScreen::Build(Scene&) {
  auto [rootGo, theme] = MakeThemedCanvas(kName);
  Built b;
  b.root = &rootGo->transform();
  b.theme = theme;

  b.screen = rootGo->AddComponent<CategorySelection>();

  GameObject* logo = MakeImage(b.root, "Logo", "title_logo", Anchor::Top, {760, 253}, {0, -kTopBar - 40},
                               Palette::White, Palette::Clear);
  if (!UiSprite("title_logo"))
    MakeText(&logo->transform(), "Title", "Twinpix", Anchor::Center, {760, 200}, {},
             TextStyle{120, Palette::White, true, TextAnchor::MiddleCenter, true});

  BuildTabs(b);
  BuildTopBar(b);

  // The profile editor the avatar button opens.
  GameObject* profile = MakeProfilePanel(b.root, "profileScreen")->panel;
  b.screen->profileScreen = profile;

  BackOnScreen(rootGo, b.screen, "OnClickHomebtn");
  ChineseTexts::Add(rootGo, ChineseTexts::CategorySelection());
}

void RegisterCategorySelectionScreen() {
  SceneManager::Register(CategorySelectionScreen::kName, CategorySelectionScreen::kBuildIndex,
                         CategorySelectionScreen::Build);
}
