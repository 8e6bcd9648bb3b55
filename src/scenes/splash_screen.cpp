#include "scenes/splash_screen.h"

#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/media/video_decoder.h"
#include "platform/media/video_player.h"
#include "platform/resources/resources.h"
#include "platform/ui/video_image.h"
#include "platform/ui/ui.h"
#include "platform/storage/settings.h"
#include "scenes/chinese_texts.h"
#include "scenes/quit_prompt.h"
#include "shell/lang_changer.h"
#include "scenes/ui_kit.h"
#include "shell/splash.h"
#include "shell/video_aspect_ratio_fitter.h"
#include "social/sign_controller.h"
#include "state/color_setup.h"

using namespace UiKit;

namespace {

// The clip's first frame, decoded now so the still is up before the player's first frame is.
SpritePtr FirstFrameOf(const std::string& clip) {
  try {
    VideoDecoder decoder(clip);
    VideoFrame frame;
    if (decoder.Next(frame)) return Sprite::FromImage(std::move(frame.image), "intro_first_frame");
  } catch (const std::exception& ex) {
    Log::Warning(std::string("Splash: no intro clip: ") + ex.what());
  }
  return nullptr;
}

// The intro clip over the background, the logo and tagline standing in when it cannot play.
void AddIntroClip(Transform* root, GameObject* logo, GameObject* tagline) {
  SpritePtr still = FirstFrameOf(Resources::root() + "/video/intro.mp4");
  if (!still) return;
  GameObject* holder = Stretch(GameObject::Create("VideoHolder", root));
  holder->transform().SetSiblingIndex(1);  // just above the background, under the bar
  GameObject* videoGo = Stretch(GameObject::Create("Video", &holder->transform()));
  auto* player = videoGo->AddComponent<VideoPlayer>();
  player->url = Resources::root() + "/video/intro.mp4";
  auto* picture = videoGo->AddComponent<VideoImage>();
  picture->player = player;
  picture->color = Palette::Clear;  // nothing shows before the first frame but the still
  picture->preserveAspect = false;
  GameObject* stillGo = Stretch(GameObject::Create("firstFrame", &videoGo->transform()));
  Image* stillImage = AddImage(stillGo, still, Palette::White, Palette::Clear);
  stillImage->preserveAspect = true;
  auto* fitter = videoGo->AddComponent<VideoAspectRatioFitter>();
  fitter->videoPlayer = player;
  fitter->firstFrame = stillImage;
  fitter->aspectMode = VideoAspectMode::FitInParent;
  player->started.AddListener([picture] { picture->color = Palette::White; }, picture);
  // The clip draws its own title.
  logo->SetActive(false);
  tagline->SetActive(false);
  Ref<GameObject> logoRef(logo), taglineRef(tagline), holderRef(holder);
  player->errorReceived.AddListener(
      [logoRef, taglineRef, holderRef](const std::string&) {
        if (GameObject* go = logoRef.get()) go->SetActive(true);
        if (GameObject* go = taglineRef.get()) go->SetActive(true);
        if (GameObject* go = holderRef.get()) go->SetActive(false);
      },
      player);
}

}  // namespace

void SplashScreen::Build(Scene&) {
  auto [rootGo, theme] = MakeThemedCanvas(kName);
  Transform* root = &rootGo->transform();

  auto* splash = rootGo->AddComponent<Splash>();

  GameObject* logo = MakeImage(root, "Logo", "title_logo", Anchor::Center, {900, 300}, {0, 260}, Palette::White,
                               Palette::Clear);
  logo->AddComponent<Animator>()->AddState(Animator::PopIn("Open", 0.6f), true);
  if (!UiSprite("title_logo"))
    MakeText(&logo->transform(), "Title", "Twinpix", Anchor::Center, {760, 200}, {},
             TextStyle{120, Palette::White, true, TextAnchor::MiddleCenter, true});
  GameObject* tagline = MakeText(root, "Tagline", "Spot the differences", Anchor::Center, {900, 90}, {0, 60},
                                 TextStyle{52, Color(0.17f, 0.18f, 0.26f, 0.8f), false, TextAnchor::MiddleCenter, true})
                            ->gameObject();
  AddIntroClip(root, logo, tagline);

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
  Text* loading = MakeText(root, "Loading", "Loading...", Anchor::Bottom, {600, 70}, {0, 210}, Light(40, false));
  // The sign-in step says what it waits for here.
  if (SignController* sign = SignController::instance.get()) sign->txtLoading = loading;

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
