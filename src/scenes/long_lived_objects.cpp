#include "scenes/long_lived_objects.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "backend/firebase_events_manager.h"
#include "backend/firebase_manager.h"
#include "content/batch_image_downloader.h"
#include "content/category_manager.h"
#include "content/image_downloader.h"
#include "platform/resources/resources.h"
#include "platform/storage/prefs.h"
#include "scenes/store_notice.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace {
constexpr int kAvatarCount = 16;

void CreateSoundManager() {
  auto* go = GameObject::Create("Sound_Manager");
  auto* bg = go->AddComponent<AudioSource>();
  bg->clip = Resources::LoadClip("sounds/music");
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
  sm->avatar = sm->avatars[std::clamp(sel, 0, kAvatarCount - 1)];
}
}  // namespace

void CreateLongLivedObjects() {
  CreateStoreNotice();  // first: the first-start defaults below are writes too
  CreateSoundManager();
  GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
  GameObject::Create("CategoryManager")->AddComponent<CategoryManager>();
  auto* images = GameObject::Create("ImageDownloader");
  images->AddComponent<ImageDownloader>();
  images->AddComponent<BatchImageDownloader>();
  GameObject::Create("AdsManager")->AddComponent<AdsManager>();
  auto* backend = GameObject::Create("FirebaseManager");
  backend->AddComponent<FirebaseLeaderBoard>();
  backend->AddComponent<FirebaseManager>();
  GameObject::Create("PlayerDataManager")->AddComponent<PlayerDataManager>();
  GameObject::Create("FirebaseEventsManager")->AddComponent<FirebaseEventsManager>();
}
