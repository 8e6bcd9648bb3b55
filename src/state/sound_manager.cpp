#include "state/sound_manager.h"

#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

Ref<Sound_Manager> Sound_Manager::instance;

void Sound_Manager::Awake() {
  if (!PlayerPrefs::HasKey(PrefKeys::Sound)) {
    PlayerPrefs::SetInt(PrefKeys::PlayerLevelupNumber, 1);
    PlayerPrefs::SetInt(PrefKeys::Sound, 1);
    PlayerPrefs::SetInt(PrefKeys::Music, 1);
    PlayerPrefs::SetInt(PrefKeys::Vib, 1);
  }
  MuteSounds();
  if (BgSource) {
    BgSource->loop = true;
    BgSource->Play();
  }
  if (instance && instance.get() != this) {
    Destroy(gameObject());  // its music stops with it
    return;
  }
  instance = this;
  SceneManager::DontDestroyOnLoad(gameObject());
}

void Sound_Manager::PlayOnshootSound(const AudioClipPtr& clip) {
  if (PlayerPrefs::GetInt(PrefKeys::Sound, 0) != 1) return;
  if (EffectsSource && clip) EffectsSource->PlayOneShot(clip);
}

void Sound_Manager::MuteSounds() {
  if (!BgSource) return;
  BgSource->volume = PlayerPrefs::GetInt(PrefKeys::Music, 0) != 0 ? 0.15f : 0.f;
}

void Sound_Manager::GetDefaultAvatar() {
  if (!avatars.empty()) avatar = avatars[0];
}
