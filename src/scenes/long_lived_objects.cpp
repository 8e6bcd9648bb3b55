#include "scenes/long_lived_objects.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "backend/firebase_blocked_user.h"
#include "backend/firebase_debugger.h"
#include "backend/firebase_events_manager.h"
#include "backend/firebase_manager.h"
#include "platform/core/log.h"
#include "content/batch_image_downloader.h"
#include "content/category_manager.h"
#include "content/image_downloader.h"
#include "platform/resources/resources.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/ui.h"
#include "scenes/sign_in_screen.h"
#include "scenes/store_notice.h"
#include "scenes/ui_kit.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "social/previous_winners_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/setting_screen.h"
#include "state/sound_manager.h"

namespace {
// Counts the files avatar_0 to avatar_15 and also bounds the stored choice, so it must match the
// files present.
constexpr int kAvatarCount = 16;

// The backend's message log: hidden until F12 (or its button) shows it, above every screen.
void CreateFirebaseDebugger() {
  using namespace UiKit;
  GameObject* root = Ui::CreateCanvas("FirebaseDebugger", 0.5f, 950);
  auto* debugger = root->AddComponent<FirebaseDebugger>();
  GameObject* panel = Stretch(GameObject::Create("OverlayPanel", root));
  AddImage(panel, "panel", Palette::Dim, Palette::Dim, true);
  debugger->DebugText = AddText(Stretch(GameObject::Create("DebugText", panel), 30, 30, 30, 200), "", Light(30, false));
  // Beside the panel, not in it: a hidden panel would take its own toggle with it.
  ButtonStyle style;
  style.label = "Show Debugger";
  debugger->btnShow = MakeButton(&root->transform(), "btnShow", Anchor::BottomLeft, {420, 80}, {230, 60}, style);
  debugger->btnLabel = debugger->btnShow->gameObject()->GetComponentInChildren<Text>();
  debugger->OverlayPanel = panel;
  panel->SetActive(false);
  // A player never needs it and it would sit over the screens' own controls: a developer opens
  // the log with F12, and the button stays from then on.
  debugger->btnShow->gameObject()->SetActive(Settings::GetBool("debug.overlay_button"));
}

void CreateSoundManager() {
  auto* go = GameObject::Create("Sound_Manager");
  // Music and effects have a source each, so the looping track and the short sounds do not share
  // one.
  auto* bg = go->AddComponent<AudioSource>();
  bg->clip = Resources::LoadClip("sounds/music", true);  // streamed: 4.7 MB, read as it plays
  bg->loop = true;
  auto* fx = go->AddComponent<AudioSource>();
  auto* sm = go->AddComponent<Sound_Manager>();
  sm->BgSource = bg;
  sm->EffectsSource = fx;
  sm->buttonClick = Resources::LoadClip("sounds/click");
  sm->lifelost = Resources::LoadClip("sounds/lifelost");
  sm->spotFound = Resources::LoadClip("sounds/found");
  sm->HintUse = Resources::LoadClip("sounds/hint");
  sm->LevelWin = Resources::LoadClip("sounds/win");
  sm->LevelLose = Resources::LoadClip("sounds/lose");
  for (int i = 0; i < kAvatarCount; ++i) sm->avatars.push_back(Resources::LoadSprite("avatars/avatar_" + std::to_string(i)));
  int sel = PlayerPrefs::GetInt(PrefKeys::SelectedAvatar, 0);
  // A stored number outside the list would index past its end, so it is clamped: -1 gives avatar 0
  // and 20 gives avatar 15. With nothing stored the default is 0 as well.
  sm->avatar = sm->avatars[std::clamp(sel, 0, kAvatarCount - 1)];
}
}  // namespace

void CreateLongLivedObjects() {
  CreateStoreNotice();  // first: the first-start defaults below are writes too
  CreateSoundManager();
  SettingScreen::ApplyAccessibility();  // before the first screen shows a text or moves
  CreateFirebaseDebugger();
  GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
  GameObject::Create("CategoryManager")->AddComponent<CategoryManager>();
  auto* images = GameObject::Create("ImageDownloader");
  images->AddComponent<ImageDownloader>();
  images->AddComponent<BatchImageDownloader>();
  GameObject::Create("AdsManager")->AddComponent<AdsManager>();
  auto* backend = GameObject::Create("FirebaseManager");
  backend->AddComponent<FirebaseLeaderBoard>();
  backend->AddComponent<FirebaseManager>();
  backend->AddComponent<FirebaseBlockedUser>();
  backend->AddComponent<PreviousWinnersManager>();
  GameObject::Create("PlayerDataManager")->AddComponent<PlayerDataManager>();
  GameObject::Create("FirebaseEventsManager")->AddComponent<FirebaseEventsManager>();
  CreateSignInScreen();
}
