#pragma once
// Music, effects and the avatar every screen shows. Long-lived.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Sound_Manager : public Behaviour {
 public:
  static Ref<Sound_Manager> instance;

  AudioSource* BgSource = nullptr;
  AudioSource* EffectsSource = nullptr;
  AudioClipPtr buttonClick, lifelost, spotFound, HintUse, LevelWin, LevelLose;
  std::vector<SpritePtr> avatars;
  SpritePtr avatar;

  void Awake() override;
  // Plays the clip once on EffectsSource while "Sound" is 1.
  void PlayOnshootSound(const AudioClipPtr& clip);
  // Music volume 0.15 while "Music" is on, 0 when off (it keeps playing).
  void MuteSounds();
  void GetDefaultAvatar();
};
