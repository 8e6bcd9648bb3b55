#include "platform/ads/ad_sdk.h"

#include "platform/ads/simulated_ad_network.h"
#include "platform/core/main_thread_queue.h"

namespace {

int g_responseSeq = 0;
bool g_appStateHooked = false;

// What both formats share: shown at most once, one full-screen overlay, events in the order a
// real network reports them.
template <class Base>
class SimulatedAd : public Base, public std::enable_shared_from_this<SimulatedAd<Base>> {
 public:
  explicit SimulatedAd(const std::string& unit) {
    this->unit_ = unit;
    response_ = "{ \"Response ID\": \"sim-" + std::to_string(++g_responseSeq) +
                "\", \"Adapter\": \"SimulatedAdNetwork\", \"Ad unit\": \"" + unit + "\" }";
  }

  bool CanShowAd() const override { return !shown_ && !destroyed_ && !SimulatedAdNetwork::IsShowing(); }
  bool IsSpent() const override { return shown_ || destroyed_; }

  void Destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    if (showing_) {
      showing_ = false;
      SimulatedAdNetwork::Abort();
    }
    this->OnAdFullScreenContentClosed.RemoveAllListeners();
    this->OnAdFullScreenContentFailed.RemoveAllListeners();
    this->OnAdPaid.RemoveAllListeners();
    this->OnAdImpressionRecorded.RemoveAllListeners();
    this->OnAdClicked.RemoveAllListeners();
    this->OnAdFullScreenContentOpened.RemoveAllListeners();
  }

 protected:
  void StartShow(bool rewarded, std::function<void()> reward) {
    auto self = this->shared_from_this();  // a listener may drop the last other reference
    if (destroyed_) return Fail("The ad has been destroyed.");
    if (shown_) return Fail("The ad has already been shown.");
    std::weak_ptr<SimulatedAd> weak = self;
    SimulatedAdNetwork::ShowHooks hooks;
    hooks.rewarded = rewarded;
    hooks.onClicked = [weak] {
      if (auto s = weak.lock()) s->OnAdClicked.Invoke();
    };
    hooks.onEnded = [weak, reward = std::move(reward)] {
      auto s = weak.lock();
      if (s && !s->destroyed_ && reward) reward();
    };
    hooks.onClosed = [weak] {
      auto s = weak.lock();
      if (!s || !s->showing_) return;
      s->showing_ = false;
      s->OnAdFullScreenContentClosed.Invoke();
    };
    std::string error;
    if (!SimulatedAdNetwork::Show(std::move(hooks), error)) return Fail(error);
    shown_ = true;
    showing_ = true;
    this->OnAdFullScreenContentOpened.Invoke();
    if (destroyed_) return;
    this->OnAdImpressionRecorded.Invoke();
    if (destroyed_) return;
    // Micros of the currency, as networks report them.
    this->OnAdPaid.Invoke(AdValue{Random::Range(1000, 20000), "USD"});
  }

  std::string response_;

 private:
  void Fail(const std::string& message) { this->OnAdFullScreenContentFailed.Invoke(AdError{message}); }

  bool shown_ = false;
  bool showing_ = false;
  bool destroyed_ = false;
};

class SimulatedRewardedAd final : public SimulatedAd<RewardedAd> {
 public:
  using SimulatedAd::SimulatedAd;
  void Show(std::function<void(const Reward&)> onReward) override {
    StartShow(true, [onReward = std::move(onReward)] {
      if (onReward) onReward(Reward{"Reward", 1});
    });
  }
};

class SimulatedAppOpenAd final : public SimulatedAd<AppOpenAd> {
 public:
  using SimulatedAd::SimulatedAd;
  void Show() override { StartShow(false, {}); }
  std::string GetResponseInfo() const override { return response_; }
};

template <class Ad, class Callback>
void LoadFromNetwork(const std::string& unit, Callback done) {
  if (!done) return;
  SimulatedAdNetwork::RequestAd([unit, done = std::move(done)](bool filled) {
    if (unit.empty()) return done(nullptr, AdError{"Invalid ad unit ID."});
    if (!filled) return done(nullptr, AdError{"No fill"});
    done(std::make_shared<Ad>(unit), std::nullopt);
  });
}

}  // namespace

void RewardedAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
  LoadFromNetwork<SimulatedRewardedAd>(adUnitId, std::move(done));
}

void AppOpenAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
  LoadFromNetwork<SimulatedAppOpenAd>(adUnitId, std::move(done));
}

void MobileAds::Initialize(std::function<void()> onComplete) {
  if (!g_appStateHooked) {
    g_appStateHooked = true;
    Application::appStateChanged().AddListener([](AppState s) { AppStateChanged().Invoke(s); });
  }
  // The network answers later, as a real one would.
  MainThreadQueue::Post([onComplete = std::move(onComplete)] {
    if (Engine::Exists() && onComplete) onComplete();
  });
}

void MobileAds::SetAppPauseOnFullScreenAd(bool pause) { SimulatedAdNetwork::SetPauseOnShow(pause); }

// Every request of the simulated network is a test request already.
void MobileAds::SetRequestConfiguration(bool) {}

void MobileAds::RunOnNextFrame(std::function<void()> action) {
  MainThreadQueue::Post([action = std::move(action)] {
    if (Engine::Exists() && action) action();
  });
}

EventT<AppState>& MobileAds::AppStateChanged() {
  static EventT<AppState> ev;
  return ev;
}
