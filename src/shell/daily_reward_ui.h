#pragma once
// The daily reward panel: collect 50 coins, or 100 after a rewarded video.
#include "platform/core/object.h"

class Text;

class DailyRewardUI : public Behaviour {
 public:
  static constexpr int kCoins = 50;
  static constexpr int kAdCoins = 100;

  GameObject* dailyRewardPanel = nullptr;
  Text* coinsText = nullptr;

  DailyRewardUI();
  void OpenDailyRewards();
  void CollectReward();
  void Get2XReward();

 private:
  void Reward(int coins);
};
