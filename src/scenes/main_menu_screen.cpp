#include "scenes/main_menu_screen.h"

#include "scenes/profile_panel.h"
#include "social/profile_screen.h"

#include "backend/firebase_manager.h"
#include "platform/core/screen.h"
#include "platform/storage/settings.h"
#include "platform/ui/ui.h"
#include "scenes/chinese_texts.h"
#include "scenes/high_scores_panel.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/quit_prompt.h"
#include "scenes/shell_panels.h"
#include "scenes/ui_kit.h"
#include "shell/initial_tutorial.h"
#include "shell/lang_changer.h"
#include "shell/mainmenu.h"
#include "shell/store.h"
#include "shell/update_check.h"
#include "social/firebase_leader_board.h"
#include "state/color_setup.h"
#include "state/setting_screen.h"

using namespace UiKit;

namespace {

constexpr float kTopBar = kTopBarHeight;

TextStyle Body(int size = 44, TextAnchor align = TextAnchor::MiddleCenter) {
  return TextStyle{size, Palette::Ink, false, align, true};
}

struct Built {
  Mainmenu* menu = nullptr;
  Color_Setup* theme = nullptr;
  Transform* root = nullptr;
};

void Tint(Built& b, Button* button) { b.theme->buttons_bg.push_back(ButtonImage(button)); }

// A pill of the top bar: icon and number; a tap runs `handler` when given.
Text* Pill(Built& b, Transform* bar, const std::string& name, const std::string& icon, const std::string& field,
           Vector2 anchor, Vector2 offset, const std::string& handler = "") {
  GameObject* pill = Place(GameObject::Create(name, bar), anchor, {250, 84}, offset);
  AddImage(pill, "button_pill", Palette::Pill, Palette::Pill, !handler.empty());
  if (!handler.empty()) {
    auto* button = pill->AddComponent<Button>();
    button->targetGraphic = pill->GetComponent<Image>();
    BindHandler(button, b.menu, handler);
  }
  MakeImage(&pill->transform(), "Icon", icon, Anchor::Left, {64, 64}, {10, 0});
  return MakeText(&pill->transform(), field, "0", Anchor::Right, {160, 70}, {-16, 0}, Light(44));
}

void BuildMenu(Built& b) {
  Mainmenu* m = b.menu;
  GameObject* screen = Node(b.root, "MainmenuScreen");
  m->MainmenuScreen = screen;
  Transform* s = &screen->transform();

  GameObject* bar = Place(GameObject::Create("TopBar", s), Anchor::Top, {1080, kTopBar});
  AddImage(bar, SpritePtr{}, Palette::Bar, Palette::Bar);
  Transform* t = &bar->transform();
  Button* profile = MakeButton(t, "OnClick_ProfilBtn", Anchor::Left, {124, 124}, {24, 0},
                               IconStyle("", Palette::White, "ring"));
  BindHandler(profile, m, "OnClick_ProfilBtn");
  GameObject* face = MakeImage(&profile->transform(), "Display_Avatrs", "profile", Anchor::Center, {104, 104}, {},
                               Palette::White, Palette::Sky);
  face->GetComponent<Image>()->circle = true;
  m->Display_Avatrs.push_back(face->GetComponent<Image>());
  m->coinsAmount = Pill(b, t, "Coins", "coin", "coinsAmount", Anchor::Center, {-130, 0}, "ShopClick");
  m->PointCounter = Pill(b, t, "Diamonds", "diamond", "PointCounter", Anchor::Center, {140, 0}, "ShopClick");
  ButtonStyle gearLook;
  gearLook.sprite = "gear";
  gearLook.tint = UiSprite("gear") ? Palette::White : Palette::Accent;
  Button* gear = MakeButton(t, "OnClick_SettingScreen", Anchor::Right, {120, 120}, {-24, 0}, gearLook);
  BindHandler(gear, m, "OnClick_SettingScreen");

  GameObject* logo = MakeImage(s, "Logo", "title_logo", Anchor::Top, {820, 273}, {0, -kTopBar - 70}, Palette::White,
                               Palette::Clear);
  if (!UiSprite("title_logo"))
    MakeText(&logo->transform(), "Title", "Twinpix", Anchor::Center, {760, 200}, {},
             TextStyle{120, Palette::White, true, TextAnchor::MiddleCenter, true});

  // The weekly score, the number the leaderboard ranks.
  GameObject* week = Place(GameObject::Create("WeeklyScore", s), Anchor::Top, {620, 230}, {0, -kTopBar - 400});
  AddImage(week, "panel", Color(1, 1, 1, 0.92f), Palette::Paper);
  MakeImage(&week->transform(), "Icon", "star", Anchor::Left, {130, 130}, {40, 0}, Palette::White, Palette::Warn);
  MakeText(&week->transform(), "Label", "Weekly score", Anchor::Top, {400, 70}, {60, -30},
           TextStyle{40, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  m->scoreText = MakeText(&week->transform(), "scoreText", "0", Anchor::Bottom, {400, 110}, {60, 30},
                          TextStyle{88, Palette::Ink, true, TextAnchor::MiddleCenter, true});

  Button* play = MakeButton(s, "OnClick_playbtn", Anchor::Center, {620, 190}, {0, -60},
                            LabelStyle("Play", "play", Palette::Good));
  play->gameObject()->GetComponentInChildren<Text>()->fontSize = 70;
  BindHandler(play, m, "OnClick_playbtn");
  play->gameObject()->AddComponent<Animator>()->AddState(Animator::Pulse("Pulse", 1.6f), true);

  Button* store = MakeButton(s, "OnClick_StoreScreen", Anchor::Center, {480, 150}, {-255, -290},
                             LabelStyle("Store", "diamond", Palette::Accent));
  Ref<Mainmenu> menu(m);
  BindClick(store, [menu] {
    if (Mainmenu* mm = menu.get()) {
      mm->CloseAllMenus();
      mm->OnClick_StoreScreen();
      if (Store* st = Store::instance.get()) st->UpdateCurrency();
    }
  }, m);
  Tint(b, store);
  Button* board = MakeButton(s, "LeaderboardButton", Anchor::Center, {480, 150}, {255, -290},
                             LabelStyle("Leaderboard", "star", Palette::Sky));
  m->LeaderboardButton = board;
  // One line, shrunk to fit beside the icon.
  if (Text* label = board->gameObject()->GetComponentInChildren<Text>()) label->wrap = false;
  GameObject* loading = MakeImage(&board->transform(), "leaderboardLoadingIcon", "clock", Anchor::Left, {110, 110},
                                  {83, 0}, Palette::White, Palette::White);
  loading->transform().SetPivot({0.5f, 0.5f});
  loading->AddComponent<Animator>()->AddState(Animator::Pulse(), true);
  m->leaderboardLoadingIcon = loading;

  // The legacy score board's panel joins this screen when the build has it.
  Button* scores = MakeButton(s, "HighScores", Anchor::Center, {440, 130}, {0, -470},
                              LabelStyle("High scores", "star", Palette::Ink));
  Ref<GameObject> rootRef(b.root->gameObject());
  BindClick(scores, [rootRef] {
    if (GameObject* root = rootRef.get())
      if (Transform* panel = root->transform().Find("HighScoresPanel")) panel->gameObject()->SetActive(true);
  });
  // Shown only once the screen knows the panel exists (see the screen's Start below).
  scores->gameObject()->SetActive(false);

  MakeText(s, "Hint", "Find every difference before the time runs out.", Anchor::Bottom, {900, 90}, {0, 120},
           TextStyle{40, Palette::White, false, TextAnchor::MiddleCenter, true});
}

GameObject* MakePage(Built& b, const std::string& name, const std::string& title) {
  return ShellPanels::MakePage({b.menu, b.theme, b.root}, name, title);
}

// A close button on a card that hides its panel; the back press does the same.
void Closes(Transform* card, GameObject* panel, Behaviour* owner, std::function<void()> extra = {}) {
  Button* close = MakeButton(card, "Close", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  Ref<GameObject> target(panel);
  auto hide = [target, extra] {
    if (extra) extra();
    if (GameObject* go = target.get()) go->SetActive(false);
  };
  BindClick(close, hide, owner);
  CloseOnBack(panel, hide, owner);
}

void BuildSettings(Built& b) {
  Mainmenu* m = b.menu;
  Panel set = MakePanel(b.root, "SettingScreen", {880, 1560}, "Settings");
  auto* screen = set.root->AddComponent<::SettingScreen>();
  screen->on_off[0] = UiSprite("toggle_off");
  screen->on_off[1] = UiSprite("toggle_on");
  auto* pop = set.card->AddComponent<Animator>();
  pop->AddState(Animator::PopIn(), true);
  screen->openAnimation = pop;
  Transform* c = &set.card->transform();
  struct Row { const char* label; const char* icon; const char* handler; Image** image; SettingScreen::RowIcon* look; };
  const Row rows[] = {{"Sound", "sound", "OnClickSoundbtn", &screen->sound_img, &screen->sound_icon},
                      {"Music", "music", "OnClickMusicbtn", &screen->music_img, &screen->music_icon},
                      {"Vibration", "vib", "OnClickVibbtn", &screen->vib_img, &screen->vib_icon},
                      {"Relaxed", "infinity", "OnClickRelaxedbtn", &screen->relaxed_img, nullptr},
                      {"Motion", "star", "OnClickMotionbtn", &screen->motion_img, nullptr},
                      {"TextSize", "", "OnClickTextSizebtn", nullptr, nullptr}};
  const char* labels[] = {"Sound", "Music", "Vibration", "Relaxed play", "Reduced motion", "Text size"};
  for (int i = 0; i < 6; ++i) {
    float y = -180.f - i * 125.f;
    std::string icon = rows[i].icon;
    if (rows[i].look) {
      GameObject* iconGo = MakeImage(c, std::string(rows[i].label) + "Icon", icon + "_on", Anchor::Top, {90, 90},
                                     {-320, y}, Palette::White, Palette::Accent);
      *rows[i].look = {iconGo->GetComponent<Image>(), UiSprite(icon + "_off"), UiSprite(icon + "_on")};
    } else if (!icon.empty()) {
      MakeImage(c, std::string(rows[i].label) + "Icon", icon, Anchor::Top, {80, 80}, {-320, y}, Palette::White,
                Palette::Accent);
    } else {
      MakeText(c, std::string(rows[i].label) + "Icon", "A", Anchor::Top, {90, 90}, {-320, y},
               TextStyle{60, Palette::Accent, true, TextAnchor::MiddleCenter, true});
    }
    MakeText(c, std::string(rows[i].label) + "Label", labels[i], Anchor::Top, {400, 90}, {-30, y},
             TextStyle{50, Palette::Ink, true, TextAnchor::MiddleLeft, true});
    if (!rows[i].image) {
      // The text size steps through its sizes, the button saying the one in use.
      Button* step = MakeButton(c, rows[i].handler, Anchor::Top, {210, 90}, {270, y},
                                LabelStyle("100 %", "", Palette::Sky));
      BindHandler(step, screen, rows[i].handler);
      screen->textSizeText = step->gameObject()->GetComponentInChildren<Text>(true);
      continue;
    }
    ButtonStyle toggle;
    toggle.sprite = "toggle_on";
    toggle.tint = Palette::White;
    Button* sw = MakeButton(c, rows[i].handler, Anchor::Top, {170, 90}, {270, y}, toggle);
    BindHandler(sw, screen, rows[i].handler);
    *rows[i].image = ButtonImage(sw);
  }
  // The pages reached from settings: two columns of buttons.
  struct Link { const char* name; const char* label; const char* handler; };
  const Link links[] = {{"OnClick_TutorialScreen", "Tutorial", "OnClick_TutorialScreen"},
                        {"OnClick_AboutsScreen", "About", "OnClick_AboutsScreen"},
                        {"OpenFaqPage", "FAQ", "OpenFaqPage"},
                        {"OnClickPrivacypolicy", "Privacy", "OnClickPrivacypolicy"},
                        {"OnClickTermsOfUse", "Terms", "OnClickTermsOfUse"}};
  for (int i = 0; i < 5; ++i) {
    float x = (i % 2 == 0 ? -190.f : 190.f), y = -1000.f - (i / 2) * 160.f;
    if (i == 4) x = 0;
    Button* link = MakeButton(c, links[i].name, Anchor::Top, {350, 130}, {x, y},
                              LabelStyle(links[i].label, "", i < 2 ? Palette::Accent : Palette::Sky));
    std::string handler = links[i].handler;
    Ref<Mainmenu> menu(m);
    BindClick(link, [menu, handler] {
      if (Mainmenu* mm = menu.get()) {
        if (handler == "OnClick_TutorialScreen" || handler == "OnClick_AboutsScreen") mm->CloseAllMenus();
        mm->CallHandler(handler);
        if (handler == "OnClick_TutorialScreen")
          for (size_t p = 0; p < mm->Pages_Of_tutorial.size(); ++p) mm->Pages_Of_tutorial[p]->SetActive(p == 0);
      }
    }, m);
    if (i < 2) Tint(b, link);
  }
  // Closing brings the menu back, as the settings of this screen always do.
  Button* close = MakeButton(c, "OnClickClose", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  auto closeFn = [screen] {
    screen->ReactiveMenu();
    screen->OnClickClose();
  };
  BindClick(close, closeFn, screen);
  CloseOnBack(set.root, closeFn, screen);
  m->SettingScreen = set.root;
}

void BuildAbout(Built& b) {
  GameObject* page = MakePage(b, "AboutsScreen", "About");
  Transform* p = &page->transform();
  GameObject* logo = MakeImage(p, "Logo", "title_logo", Anchor::Top, {700, 233}, {0, -kTopBar - 80}, Palette::White,
                               Palette::Clear);
  (void)logo;
  GameObject* card = Place(GameObject::Create("Card", p), Anchor::Center, {940, 900}, {0, -120});
  AddImage(card, "panel", Palette::White, Palette::Paper);
  MakeText(&card->transform(), "Text",
           "Twinpix is a find-the-differences game: two pictures of one scene, a handful of changes, three lives "
           "and a clock.\n\nTwo categories of 250 levels each, coins and diamonds to earn, themes to colour the "
           "game and a weekly leaderboard whose best players win prizes.",
           Anchor::Top, {840, 620}, {0, -50}, Body(44));
  MakeText(&card->transform(), "Version", "Version " + Settings::GetString("app.version"), Anchor::Bottom, {840, 80},
           {0, 60}, TextStyle{38, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  b.menu->AboutsScreen = page;
}

void BuildTutorial(Built& b) {
  GameObject* page = MakePage(b, "TutorialScreen", "How to play");
  Transform* p = &page->transform();
  struct Step { const char* icon; const char* title; const char* text; };
  const Step steps[] = {
      {"play", "Two pictures", "The top picture is the original, the bottom one a copy with a few changes."},
      {"check", "Tap a difference", "Tap it on either picture. A tap where nothing changed costs one of three lives."},
      {"hint", "Stuck?", "The hint button points at a difference. Pinch or scroll to zoom both pictures at once."},
      {"star", "Beat the clock", "Find them all before the time runs out: the faster you are, the more diamonds."}};
  const int n = 4;
  for (int i = 0; i < n; ++i) {
    GameObject* pg = Place(GameObject::Create("Page" + std::to_string(i), p), Anchor::Center, {940, 1200}, {0, -60});
    AddImage(pg, "panel", Palette::White, Palette::Paper);
    Transform* c = &pg->transform();
    MakeImage(c, "Icon", steps[i].icon, Anchor::Top, {220, 220}, {0, -120}, Palette::White, Palette::Accent);
    MakeText(c, "Title", steps[i].title, Anchor::Top, {840, 110}, {0, -380},
             TextStyle{64, Palette::Ink, true, TextAnchor::MiddleCenter, true});
    MakeText(c, "Text", steps[i].text, Anchor::Center, {820, 320}, {0, -40}, Body(48));
    MakeText(c, "Step", std::to_string(i + 1) + " / " + std::to_string(n), Anchor::Bottom, {300, 70}, {0, 230},
             TextStyle{40, Palette::Ink, false, TextAnchor::MiddleCenter, true});
    Mainmenu* m = b.menu;
    Ref<Mainmenu> menu(m);
    if (i + 1 < n) {
      Button* next = MakeButton(c, "OnclickStepNext", Anchor::Bottom, {420, 140}, {0, 70},
                                LabelStyle("Next", "next", Palette::Good));
      const int to = i + 1;
      BindClick(next, [menu, to] {
        if (Mainmenu* mm = menu.get()) mm->OnclickStepNext(to);
      }, m);
      Tint(b, next);
    } else {
      Button* done = MakeButton(c, "TryIt", Anchor::Bottom, {420, 140}, {0, 70},
                                LabelStyle("Try it", "play", Palette::Good));
      Ref<GameObject> pageRef(page);
      BindClick(done, [menu, pageRef] {
        if (Mainmenu* mm = menu.get()) mm->Soundonly();
        if (GameObject* pg = pageRef.get())
          if (Transform* guided = pg->transform().Find("GuidedTutorial")) guided->gameObject()->SetActive(true);
      }, m);
      Tint(b, done);
    }
    pg->SetActive(i == 0);
    b.menu->Pages_Of_tutorial.push_back(pg);
  }
  ShellPanels::BuildGuidedTutorial({b.menu, b.theme, b.root}, page);
  b.menu->TutorialScreen = page;
}

// Shown on the first visit: a welcome that leads to the tutorial.
void BuildInitialTutorial(Built& b) {
  Mainmenu* m = b.menu;
  GameObject* holder = Node(b.root, "InitialTutorial");
  auto* first = holder->AddComponent<InitialTutorial>();
  Panel p = MakePanel(&holder->transform(), "tutorialPanel", {880, 900}, "Welcome!");
  Transform* c = &p.card->transform();
  MakeImage(c, "Icon", "title_logo", Anchor::Top, {560, 187}, {0, -170}, Palette::White, Palette::Clear);
  MakeText(c, "Text", "Two pictures, a few differences, three lives and a clock. Want a quick tour first?",
           Anchor::Center, {760, 220}, {0, -60}, Body(44));
  Ref<GameObject> panel(p.root);
  Ref<Mainmenu> menu(m);
  Button* show = MakeButton(c, "ShowMe", Anchor::Bottom, {360, 140}, {-195, 60},
                            LabelStyle("Show me", "play", Palette::Good));
  BindClick(show, [menu, panel] {
    if (GameObject* go = panel.get()) go->SetActive(false);
    if (Mainmenu* mm = menu.get()) {
      mm->CloseAllMenus();
      mm->OnClick_TutorialScreen();
    }
  }, m);
  Tint(b, show);
  Button* later = MakeButton(c, "Later", Anchor::Bottom, {360, 140}, {195, 60}, LabelStyle("Later", "", Palette::Sky));
  auto hide = [panel] {
    if (GameObject* go = panel.get()) go->SetActive(false);
  };
  BindClick(later, hide);
  CloseOnBack(p.root, hide, m);
  p.root->SetActive(false);
  first->tutorialPanel = p.root;
}

void BuildFaq(Built& b) {
  Panel faq = MakePanel(b.root, "faqPanel", {940, 1500}, "FAQ");
  Transform* c = &faq.card->transform();
  // Clear of the card's rounded rim and shadow, so the answers never run to its edge.
  GameObject* view = Stretch(GameObject::Create("faqScrollView", c), 90, 70, 90, 200);
  AddImage(view, SpritePtr{}, Palette::Clear, Palette::Clear, true);
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->scrollSensitivity = 120;
  GameObject* viewport = Node(view, "Viewport");
  viewport->AddComponent<RectMask2D>();
  GameObject* content = GameObject::Create("Content", &viewport->transform());
  Transform& ct = content->transform();
  ct.SetAnchors({0, 1}, {1, 1});
  ct.SetPivot({0.5f, 1});
  ct.SetSizeDelta({0, 2000});
  ct.SetAnchoredPosition({0, 0});
  scroll->content = &ct;
  scroll->viewport = &viewport->transform();
  const char* faqText =
      "How do I win a level?\nFind every difference before the timer ends. Three wrong taps end the level.\n\n"
      "What are coins for?\nCoins open locked levels. You earn them by winning, with the daily reward and by "
      "watching a short video.\n\n"
      "What are diamonds?\nEvery win gives diamonds: the more time is left, the more you get.\n\n"
      "How does the leaderboard work?\nEach first win of a level adds a point to your weekly score. Every Monday "
      "the three best players win a prize and the board starts again.\n\n"
      "Where are the hints?\nThe hint button on the level screen points at a difference. A short video gives "
      "more hints.\n\n"
      "How do I change the colours?\nOpen the store, pick a theme, look at it and apply it.";
  GameObject* textGo = Stretch(GameObject::Create("Text", &ct), 0, 0, 0, 0);
  Text* text = AddText(textGo, faqText, TextStyle{42, Palette::Ink, false, TextAnchor::UpperLeft, false});
  (void)text;
  Closes(c, faq.root, b.menu);
  b.menu->faqPanel = faq.root;
  b.menu->faqScrollView = scroll;
}

void BuildPayouts(Built& b) {
  Panel pay = MakePanel(b.root, "payoutsPopup", {880, 980}, "Weekly prizes");
  Transform* c = &pay.card->transform();
  MakeImage(c, "Icon", "star", Anchor::Top, {170, 170}, {0, -150}, Palette::White, Palette::Warn);
  MakeText(c, "Text",
           "Every week the three best players of the leaderboard win an e-gift card. Win levels to raise your "
           "weekly score; the board starts again each Monday.",
           Anchor::Center, {780, 330}, {0, -60}, Body(44));
  Button* ok = MakeButton(c, "Ok", Anchor::Bottom, {400, 140}, {0, 60}, LabelStyle("Got it", "check", Palette::Good));
  Ref<GameObject> panel(pay.root);
  BindClick(ok, [panel] {
    if (GameObject* go = panel.get()) go->SetActive(false);
  });
  Tint(b, ok);
  Closes(c, pay.root, b.menu);
  b.menu->payoutsPopup = pay.root;
}

// Where the privacy or terms page is, when no browser opens it.
void BuildLinkNotice(Built& b) {
  Panel link = MakePanel(b.root, "linkPanel", {880, 700}, "Web page");
  Transform* c = &link.card->transform();
  b.menu->linkText = MakeText(c, "Text", "", Anchor::Center, {760, 330}, {0, 10}, Body(40));
  Button* ok = MakeButton(c, "Ok", Anchor::Bottom, {400, 140}, {0, 60}, LabelStyle("Got it", "check", Palette::Good));
  Ref<GameObject> panel(link.root);
  BindClick(ok, [panel] {
    if (GameObject* go = panel.get()) go->SetActive(false);
  });
  Tint(b, ok);
  Closes(c, link.root, b.menu);
  b.menu->linkPanel = link.root;
}

void BuildShop(Built& b) {
  Mainmenu* m = b.menu;
  Panel shop = MakePanel(b.root, "shopPanel", {880, 940}, "Coins and diamonds");
  Transform* c = &shop.card->transform();
  MakeImage(c, "Coin", "coin", Anchor::Top, {140, 140}, {-110, -150}, Palette::White, Palette::Warn);
  MakeImage(c, "Diamond", "diamond", Anchor::Top, {140, 140}, {110, -150}, Palette::White, Palette::Sky);
  MakeText(c, "Text",
           "Coins come with every first win of a level, with the daily reward and with short videos. Diamonds come "
           "with every win: the more time left, the more diamonds.",
           Anchor::Center, {780, 330}, {0, -60}, Body(44));
  Button* ok = MakeButton(c, "ShopBackClick", Anchor::Bottom, {400, 140}, {0, 60},
                          LabelStyle("Got it", "check", Palette::Good));
  BindHandler(ok, m, "ShopBackClick");
  Tint(b, ok);
  Button* close = MakeButton(c, "Close", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  BindHandler(close, m, "ShopBackClick");
  CloseOnBack(shop.root, m, "ShopBackClick");
  m->shopPanel = shop.root;
}

GameObject* MakeInput(Transform* parent, const std::string& name, const std::string& placeholder, Vector2 offset,
                      InputField** field) {
  GameObject* box = Place(GameObject::Create(name, parent), Anchor::Top, {740, 120}, offset);
  Image* bg = AddImage(box, SpritePtr{}, Color::Hex(0xece6dc), Color::Hex(0xece6dc), true);
  auto* in = box->AddComponent<InputField>();
  in->targetGraphic = bg;
  in->characterLimit = 40;
  GameObject* text = Stretch(GameObject::Create("Text", box), 30, 10, 30, 10);
  in->textComponent = AddText(text, "", TextStyle{46, Palette::Ink, false, TextAnchor::MiddleLeft, true});
  GameObject* ph = Stretch(GameObject::Create("Placeholder", box), 30, 10, 30, 10);
  in->placeholder = AddText(ph, placeholder, TextStyle{44, Color(0.17f, 0.18f, 0.26f, 0.45f), false,
                                                        TextAnchor::MiddleLeft, true});
  GameObject* caret = MakeImage(&box->transform(), "Caret", "", Anchor::Right, {6, 70}, {-24, 0}, Palette::Accent,
                                Palette::Accent);
  caret->SetActive(false);
  in->caret = caret;
  *field = in;
  return box;
}

// The name form (record not registered) and the winner's e-mail prompt, which leads to the form.
void BuildPrompts(Built& b) {
  Mainmenu* m = b.menu;
  Panel form = MakePanel(b.root, "NamePopup", {900, 1060}, "Your player name");
  Transform* c = &form.card->transform();
  MakeText(c, "Text", "Choose the name the leaderboard shows, and the e-mail address prizes go to.", Anchor::Top,
           {780, 150}, {0, -190}, Body(42));
  MakeInput(c, "namefield", "Name (3 letters or more)", {0, -380}, &m->namefield);
  MakeInput(c, "emailfield", "E-mail address", {0, -530}, &m->emailfield);
  // The same caps as the profile's fields: nothing longer reaches the record.
  m->namefield->characterLimit = ProfileScreen::kNameLimit;
  m->emailfield->characterLimit = ProfileScreen::kEmailLimit;
  GameObject* err = Place(GameObject::Create("Errormsg", c), Anchor::Top, {760, 110}, {0, -670});
  Image* errBg = AddImage(err, SpritePtr{}, Color(0.9f, 0.28f, 0.3f, 0.15f), Color(0.9f, 0.28f, 0.3f, 0.15f), true);
  auto* errButton = err->AddComponent<Button>();
  errButton->targetGraphic = errBg;
  BindHandler(errButton, m, "DeactiveErrormsg");
  MakeText(&err->transform(), "Text", "Enter a name of 3 letters or more and your e-mail address.", Anchor::Center,
           {760 - 2 * kLabelPad, 100}, {}, TextStyle{38, Palette::Bad, true, TextAnchor::MiddleCenter, true});
  err->SetActive(false);
  m->Errormsg = err;
  Button* submit = MakeButton(c, "OnClicksubmit", Anchor::Bottom, {440, 140}, {0, 60},
                              LabelStyle("Save", "check", Palette::Good));
  Ref<GameObject> formRef(form.root);
  Ref<Mainmenu> menu(m);
  BindClick(submit, [menu, formRef] {
    Mainmenu* mm = menu.get();
    if (mm && mm->OnClicksubmit())
      if (GameObject* go = formRef.get()) go->SetActive(false);
  }, m);
  Tint(b, submit);
  Closes(c, form.root, m);
  m->NamePopup = form.root;

  Panel mail = MakePanel(b.root, "EmailPopup", {880, 900}, "You are a winner!");
  Transform* mc = &mail.card->transform();
  MakeImage(mc, "Icon", "star", Anchor::Top, {170, 170}, {0, -150}, Palette::White, Palette::Warn);
  MakeText(mc, "Text", "You are among last week's best players. Leave your e-mail address so we can send your prize.",
           Anchor::Center, {780, 260}, {0, -60}, Body(44));
  Button* add = MakeButton(mc, "AddEmail", Anchor::Bottom, {460, 140}, {0, 60},
                           LabelStyle("Add e-mail", "next", Palette::Good));
  Ref<GameObject> mailRef(mail.root);
  BindClick(add, [menu, mailRef] {
    if (GameObject* go = mailRef.get()) go->SetActive(false);
    if (Mainmenu* mm = menu.get()) {
      mm->Soundonly();
      if (mm->NamePopup) mm->NamePopup->SetActive(true);
    }
  }, m);
  Tint(b, add);
  Closes(mc, mail.root, m);
  m->EmailPopup = mail.root;
}

// The profile editor; the message after the third win shows over it.
void BuildProfile(Built& b) {
  Mainmenu* m = b.menu;
  m->Profile_Screen = MakeProfilePanel(b.root, "Profile_Screen")->panel;

  // Shown over the profile once, after the third win.
  Panel msg = MakePanel(b.root, "ProfileMessageScreen", {860, 820}, "Well played!");
  Transform* mc = &msg.card->transform();
  MakeText(mc, "Text", "Three levels won! Set up your profile to appear on the weekly leaderboard.", Anchor::Center,
           {760, 260}, {0, -10}, Body(44));
  Button* ok = MakeButton(mc, "Ok", Anchor::Bottom, {400, 140}, {0, 60}, LabelStyle("Let's go", "check", Palette::Good));
  Ref<GameObject> msgRef(msg.root);
  BindClick(ok, [msgRef] {
    if (GameObject* go = msgRef.get()) go->SetActive(false);
  });
  Tint(b, ok);
  Closes(mc, msg.root, m);
  m->ProfileMessageScreen = msg.root;
}

// The leaderboard, opened from its button.
void BuildLeaderboard(Built& b) {
  Mainmenu* m = b.menu;
  Ref<GameObject> boardRef(MakeLeaderboardPanel(b.root, m));
  Ref<Mainmenu> menu(m);
  BindClick(m->LeaderboardButton, [menu, boardRef] {
    Mainmenu* mm = menu.get();
    GameObject* go = boardRef.get();
    if (!mm || !go) return;
    mm->Soundonly();
    go->SetActive(true);
  }, m);
}

// The update prompt, shown by its check when a newer version is announced.
void BuildUpdatePrompt(Built& b) {
  GameObject* holder = Node(b.root, "UpdateCheck");
  auto* check = holder->AddComponent<UpdateCheck>();
  Panel p = MakePanel(&holder->transform(), "updatePanel", {860, 860}, "Update");
  Transform* c = &p.card->transform();
  MakeImage(c, "Icon", "next", Anchor::Top, {170, 170}, {0, -150}, Palette::White, Palette::Good);
  MakeText(c, "Text", "A new version of Twinpix is out. Update to keep playing with everyone.", Anchor::Center,
           {760, 220}, {0, -50}, Body(44));
  Button* update = MakeButton(c, "UpdateClick", Anchor::Bottom, {360, 140}, {-195, 60},
                              LabelStyle("Update", "next", Palette::Good));
  BindHandler(update, check, "UpdateClick");
  Tint(b, update);
  Button* later = MakeButton(c, "Later", Anchor::Bottom, {360, 140}, {195, 60}, LabelStyle("Later", "", Palette::Sky));
  Ref<GameObject> panel(p.root);
  auto hide = [panel] {
    if (GameObject* go = panel.get()) go->SetActive(false);
  };
  BindClick(later, hide);
  CloseOnBack(p.root, hide, check);
  check->updatePanel = p.root;
}

}  // namespace

void MainMenuScreen::Build(Scene&) {
  auto [rootGo, theme] = MakeThemedCanvas(kName);
  Built b;
  b.root = &rootGo->transform();
  b.theme = theme;

  b.menu = rootGo->AddComponent<Mainmenu>();
  b.menu->PrivcyLink = Settings::GetString("app.privacy_url");
  b.menu->TermsOfUse = Settings::GetString("app.terms_url");

  BuildMenu(b);
  ShellPanels::Context ctx{b.menu, b.theme, b.root};
  b.menu->StoreScreen = ShellPanels::BuildStore(ctx);
  BuildAbout(b);
  BuildTutorial(b);
  BuildProfile(b);
  BuildSettings(b);
  BuildFaq(b);
  BuildShop(b);
  BuildLeaderboard(b);
  BuildPayouts(b);
  BuildLinkNotice(b);
  BuildPrompts(b);
  BuildInitialTutorial(b);
  ShellPanels::BuildDailyReward(ctx);
  BuildUpdatePrompt(b);

  // Back on the menu asks before quitting.
  Ref<GameObject> quit(MakeQuitPrompt(b.root));
  BackOnScreen(rootGo, [quit] {
    if (GameObject* prompt = quit.get()) prompt->SetActive(true);
  }, b.menu);

  // Texts switch to Chinese once the Chinese build has started; the version line keeps its number.
  ChineseTexts::Add(rootGo, ChineseTexts::MainMenu());
  if (LangChanger::StoredChinese())
    if (Transform* v = b.root->Find("AboutsScreen/Card/Version"))
      v->gameObject()->GetComponent<Text>()->text = "版本 " + Settings::GetString("app.version");

  // The legacy score board, opened from its button.
  MakeHighScoresPanel(b.root);

  // The high-score entry shows once its panel is part of the screen.
  if (Transform* hs = b.root->Find("MainmenuScreen/HighScores"))
    hs->gameObject()->SetActive(b.root->Find("HighScoresPanel") != nullptr);
}

void RegisterMainMenuScreen() {
  SceneManager::Register(MainMenuScreen::kName, MainMenuScreen::kBuildIndex, MainMenuScreen::Build);
}
