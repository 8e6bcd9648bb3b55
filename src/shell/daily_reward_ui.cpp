#include "shell/daily_reward_ui.h"

#include "ads/ads_manager.h"
#include "platform/ui/ui.h"
#include "state/coins_manager.h"

DailyRewardUI::DailyRewardUI() {
  RegisterHandler("OpenDailyRewards", [this] { OpenDailyRewards(); });
  RegisterHandler("CollectReward", [this] { CollectReward(); });
  RegisterHandler("Get2XReward", [this] { Get2XReward(); });
}

void DailyRewardUI::OpenDailyRewards() {
  if (dailyRewardPanel) dailyRewardPanel->SetActive(true);
}

void DailyRewardUI::CollectReward() { Reward(kCoins); }

void DailyRewardUI::Get2XReward() {
  AdsManager* ads = AdsManager::Instance.get();
  if (!ads) return;
  // Without an earned reward the panel stays open: 50 coins can still be collected.
  Ref<DailyRewardUI> self(this);
  ads->ShowRewardedAd([self] {
    if (DailyRewardUI* ui = self.get()) ui->Reward(kAdCoins);
  });
}

void DailyRewardUI::Reward(int coins) {
  CoinsManager* wallet = CoinsManager::Instance.get();
  if (wallet) wallet->AddCoins(coins);
  if (coinsText && wallet) coinsText->text = std::to_string(wallet->GetCoins());
  if (dailyRewardPanel) dailyRewardPanel->SetActive(false);
}
