#include "scenes/splash_screen.h"

#include "platform/core/screen.h"
#include "platform/ui/ui.h"
#include "platform/storage/settings.h"
#include "scenes/chinese_texts.h"
#include "scenes/quit_prompt.h"
#include "shell/lang_changer.h"
#include "scenes/ui_kit.h"
#include "shell/splash.h"
#include "state/color_setup.h"

using namespace UiKit;

void SplashScreen::Build(Scene&) {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->AddComponent<Camera>()->backgroundColor = Color::Hex(0x1b1f3b);

  GameObject* rootGo = Ui::CreateCanvas(kName, 0.f);
  Transform* root = &rootGo->transform();
  GameObject* bg = Node(root, "Background");
  Image* bgImage = AddImage(bg, OptionalSprite("themes/bg_0"), Palette::White, Color::Hex(0x2d3561));
  bgImage->preserveAspect = false;
  auto* theme = rootGo->AddComponent<Color_Setup>();
  theme->LoadBuiltInThemes();
  theme->bgs.push_back(bgImage);

  auto* splash = rootGo->AddComponent<Splash>();

  GameObject* logo = MakeImage(root, "Logo", "title_logo", Anchor::Center, {900, 300}, {0, 260}, Palette::White,
                               Palette::Clear);
  logo->AddComponent<Animator>()->AddState(Animator::PopIn("Open", 0.6f), true);
  if (!UiSprite("title_logo"))
    MakeText(&logo->transform(), "Title", "Twinpix", Anchor::Center, {760, 200}, {},
             TextStyle{120, Palette::White, true, TextAnchor::MiddleCenter, true});
  MakeText(root, "Tagline", "Spot the differences", Anchor::Center, {900, 90}, {0, 60},
           TextStyle{52, Color(0.17f, 0.18f, 0.26f, 0.8f), false, TextAnchor::MiddleCenter, true});

  // The bar: a track and its fill, the percentage beside it.
  GameObject* track = Place(GameObject::Create("LoadingTrack", root), Anchor::Bottom, {760, 56}, {-60, 300});
  AddImage(track, "button_pill", Palette::Pill, Palette::Pill);
  GameObject* fillGo = Stretch(GameObject::Create("Loading_bar", track), 8, 8, 8, 8);
  Image* fill = AddImage(fillGo, "button_pill", Palette::Good, Palette::Good);
  fill->preserveAspect = false;
  fill->type = Image::Type::Filled;
  fill->fillMethod = Image::FillMethod::Horizontal;
  fill->fillAmount = 0;
  theme->buttons_bg.push_back(fill);
  splash->Loading_bar = fill;
  splash->Percentage = MakeText(root, "Percentage", "0%", Anchor::Bottom, {140, 70}, {410, 293}, Light(46));
  MakeText(root, "Loading", "Loading...", Anchor::Bottom, {600, 70}, {0, 210}, Light(40, false));

  GameObject* notice = Place(GameObject::Create("iosTExt", root), Anchor::Bottom, {900, 80}, {0, 110});
  AddText(notice, "Prizes are not sponsored by the store the app came from.", Light(32, false));
  splash->iosTExt = notice;

  // Back on the splash asks before quitting, as on the menu it leads to.
  Ref<GameObject> quit(MakeQuitPrompt(root));
  BackOnScreen(rootGo, [quit] {
    if (GameObject* prompt = quit.get()) prompt->SetActive(true);
  }, splash);

  // The Chinese build says so here, for this run and every later one.
  ChineseTexts::Add(rootGo, ChineseTexts::Splash())->IsChinese = Settings::GetBool("app.chinese_build");
}

void RegisterSplashScreen() { SceneManager::Register(SplashScreen::kName, SplashScreen::kBuildIndex, SplashScreen::Build); }
