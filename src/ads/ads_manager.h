#pragma once
// The one way the game uses the ad SDK: keeps a rewarded and an app-open ad loaded, shows them,
// and runs the caller's reward action on the main thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/ad_sdk.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

class AdsManager : public Behaviour {
 public:
  static Ref<AdsManager> Instance;

  bool isTestAds = true;
  std::string androidRewarded;
  std::shared_ptr<RewardedAd> rewardedAd;
  std::shared_ptr<AppOpenAd> appOpenAd;
  // The other three units (settings, like androidRewarded).
  std::string rewardedTestUnit;
  std::string appOpenUnit;
  std::string appOpenTestUnit;

  AdsManager();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // `callback` runs once when the reward is earned; `onNoReward` (optional) runs once when the ad
  // closes without a reward, fails to show, or none is loaded.
  void ShowRewardedAd(std::function<void()> callback, std::function<void()> onNoReward = {});
  bool IsRewardReady();
  void RequestAndLoadRewardedAd();
  void LoadAppOpenAd();
  void ShowAppOpenAd();
  bool IsAdAvailable();
  AdRequest CreateAdRequest();
  void OnAppStateChanged(AppState state);

 private:
  uint64_t appStateListener_ = 0;
};
