#pragma once
// The unlock offer of the level grid: pay 100 coins or watch an ad to open a level and go
// straight into it, or, short of coins, watch an ad for 200 coins.
#include <cstdint>

#include "platform/core/object.h"

class Text;

class UnlockLevelPopup : public Behaviour {
 public:
  static Ref<UnlockLevelPopup> Instance;

  static constexpr int kUnlockPrice = 100;
  static constexpr int kAdCoins = 200;

  Text* levelText = nullptr;
  GameObject* popup = nullptr;
  GameObject* showGetCoins = nullptr;
  int32_t currentLevel = 0;
  GameObject* coinRewardAfterAd = nullptr;
  GameObject* allCanvas = nullptr;

  UnlockLevelPopup();
  void Awake() override;

  void ShowPopUp(int i);
  void UnlockLevel();
  void UnlockWithAd();
  void WatchAdForCoins();
  void ShowGetCoins();
  // Reward actions.
  void UnlockLevelWithAd();
  void GetCoins();

 private:
  // Marks the offered level unlocked, selects it and opens the level screen.
  void OpenUnlockedLevel();
  // Plays a rewarded ad with the interface hidden; it comes back if the reward never comes.
  void ShowAd(void (UnlockLevelPopup::*reward)());
  void ShowInterface();
};
