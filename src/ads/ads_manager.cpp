#include "ads/ads_manager.h"

#include "platform/core/log.h"
#include "platform/storage/settings.h"

Ref<AdsManager> AdsManager::Instance;

namespace {

// One call of ShowRewardedAd: the caller learns exactly one outcome, reward or none.
struct RewardedShow {
  enum class State { Waiting, Open, Done };
  State state = State::Waiting;
  bool rewarded = false;
  std::function<void()> reward;
  std::function<void()> noReward;
  std::weak_ptr<RewardedAd> ad;
  EventT<>::ListenerId opened = 0, closed = 0;
  EventT<const AdError&>::ListenerId failed = 0;

  void Finish() {
    if (state == State::Done) return;
    state = State::Done;
    if (auto a = ad.lock()) {
      a->OnAdFullScreenContentOpened.RemoveListener(opened);
      a->OnAdFullScreenContentClosed.RemoveListener(closed);
      a->OnAdFullScreenContentFailed.RemoveListener(failed);
    }
    reward = nullptr;
    if (!rewarded) {
      if (auto f = std::move(noReward)) f();
    }
    noReward = nullptr;
  }
};

}  // namespace

AdsManager::AdsManager() {
  isTestAds = Settings::GetBool("ads.is_test_ads");
  androidRewarded = Settings::GetString("ads.rewarded_unit");
  rewardedTestUnit = Settings::GetString("ads.rewarded_test_unit");
  appOpenUnit = Settings::GetString("ads.app_open_unit");
  appOpenTestUnit = Settings::GetString("ads.app_open_test_unit");
}

void AdsManager::Awake() {
  if (Instance && !Instance->destroyPending() && Instance.get() != this) {
    Destroy(gameObject());
    return;
  }
  Instance = this;
  SceneManager::DontDestroyOnLoad(gameObject());
}

void AdsManager::Start() {
  if (Instance.get() != this) return;
  MobileAds::SetAppPauseOnFullScreenAd(true);
  MobileAds::SetRequestConfiguration(isTestAds);
  Ref<AdsManager> self(this);
  MobileAds::Initialize([self] {
    // Initialisation may finish on another thread: the loads start on the main thread.
    MobileAds::RunOnNextFrame([self] {
      if (auto* m = self.get()) {
        m->RequestAndLoadRewardedAd();
        m->LoadAppOpenAd();
      }
    });
  });
  appStateListener_ = MobileAds::AppStateChanged().AddListener([this](AppState s) { OnAppStateChanged(s); }, this);
}

void AdsManager::OnDestroy() {
  if (appStateListener_) MobileAds::AppStateChanged().RemoveListener(appStateListener_);
  appStateListener_ = 0;
  if (Instance.get() == this) Instance = nullptr;
}

AdRequest AdsManager::CreateAdRequest() { return AdRequest{}; }

void AdsManager::RequestAndLoadRewardedAd() {
  const std::string& unit = isTestAds ? rewardedTestUnit : androidRewarded;
  Ref<AdsManager> self(this);
  RewardedAd::Load(unit, CreateAdRequest(), [self](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
    AdsManager* m = self.get();
    if (!m || !ad || error) return;  // a failed load keeps the previous handle, silently
    m->rewardedAd = ad;
    ad->OnAdFullScreenContentClosed.AddListener(
        [self] {
          if (auto* m = self.get()) m->RequestAndLoadRewardedAd();
        },
        m);
  });
}

void AdsManager::ShowRewardedAd(std::function<void()> callback, std::function<void()> onNoReward) {
  // A held ad that was already shown can never show again; when the reload after it failed,
  // asking again is the only way back to a working ad, so treat it like holding none.
  if (!rewardedAd || rewardedAd->IsSpent()) {
    RequestAndLoadRewardedAd();
    if (onNoReward) onNoReward();
    return;
  }
  auto ad = rewardedAd;  // held through Show, whatever the listeners do to rewardedAd
  auto show = std::make_shared<RewardedShow>();
  show->reward = std::move(callback);
  show->noReward = std::move(onNoReward);
  show->ad = ad;
  // Only this call's own events count: a failure before it opened, a close after.
  show->opened = ad->OnAdFullScreenContentOpened.AddListener(
      [show] {
        if (show->state == RewardedShow::State::Waiting) show->state = RewardedShow::State::Open;
      },
      this);
  show->closed = ad->OnAdFullScreenContentClosed.AddListener(
      [show] {
        if (show->state == RewardedShow::State::Open) show->Finish();
      },
      this);
  show->failed = ad->OnAdFullScreenContentFailed.AddListener(
      [show](const AdError&) {
        if (show->state == RewardedShow::State::Waiting) show->Finish();
      },
      this);
  ad->Show([show](const Reward&) {
    if (show->state != RewardedShow::State::Open || show->rewarded) return;
    show->rewarded = true;
    if (auto f = std::move(show->reward)) f();
  });
}

bool AdsManager::IsRewardReady() { return rewardedAd && rewardedAd->CanShowAd(); }

bool AdsManager::IsAdAvailable() { return appOpenAd && appOpenAd->CanShowAd(); }

void AdsManager::LoadAppOpenAd() {
  if (appOpenAd) {
    appOpenAd->Destroy();
    appOpenAd.reset();
  }
  Log::Info("Loading the app open ad.");
  const std::string& unit = isTestAds ? appOpenTestUnit : appOpenUnit;
  Ref<AdsManager> self(this);
  AppOpenAd::Load(unit, CreateAdRequest(), [self](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
    AdsManager* m = self.get();
    if (!m) return;
    if (!ad || error) {
      Log::Error("app open ad failed to load an ad with error : " + (error ? error->message : std::string()));
      return;
    }
    Log::Info("App open ad loaded with response : " + ad->GetResponseInfo());
    m->appOpenAd = ad;

    ad->OnAdPaid.AddListener(
        [](const AdValue& v) {
          Log::Info("App open ad paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
        },
        m);
    ad->OnAdImpressionRecorded.AddListener([] { Log::Info("App open ad recorded an impression."); }, m);
    ad->OnAdClicked.AddListener([] { Log::Info("App open ad was clicked."); }, m);
    ad->OnAdFullScreenContentOpened.AddListener([] { Log::Info("App open ad full screen content opened."); }, m);
    ad->OnAdFullScreenContentClosed.AddListener([] { Log::Info("App open ad full screen content closed."); }, m);
    ad->OnAdFullScreenContentFailed.AddListener(
        [](const AdError& e) { Log::Error("App open ad failed to open full screen content with error : " + e.message); },
        m);

    ad->OnAdFullScreenContentClosed.AddListener(
        [self] {
          Log::Info("App open ad full screen content closed.");
          if (auto* m = self.get()) m->LoadAppOpenAd();
        },
        m);
    ad->OnAdFullScreenContentFailed.AddListener(
        [self](const AdError& e) {
          Log::Error("App open ad failed to open full screen content with error : " + e.message);
          if (auto* m = self.get()) m->LoadAppOpenAd();
        },
        m);
  });
}

void AdsManager::OnAppStateChanged(AppState state) {
  Log::Info(std::string("App State changed to : ") + AppStateName(state));
  if (state != AppState::Foreground) return;
  bool available = IsAdAvailable();
  Log::Info(std::string("Trying to show app open ad ") + (available ? "True" : "False"));
  if (available) ShowAppOpenAd();
}

void AdsManager::ShowAppOpenAd() {
  if (!appOpenAd || !appOpenAd->CanShowAd()) {
    Log::Error("App open ad is not ready yet.");
    return;
  }
  Log::Info("Showing app open ad.");
  appOpenAd->Show();
}
