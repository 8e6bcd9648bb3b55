#pragma once
// Our ad SDK layer: rewarded and app-open ads from a simulated ad network (settings: load delay,
// fill rate, ad length, whether showing fails) that shows a full-screen ad with a countdown.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/event.h"

struct AdRequest {};
struct AdError {
  std::string message;
};
struct AdValue {
  int64_t value = 0;
  std::string currencyCode;
};
struct Reward {
  std::string type;
  double amount = 0;
};

// Full-screen content notifications. Raised on the main thread.
class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  Event OnAdFullScreenContentClosed;
  EventT<const AdError&> OnAdFullScreenContentFailed;
  EventT<const AdValue&> OnAdPaid;
  Event OnAdImpressionRecorded;
  Event OnAdClicked;
  Event OnAdFullScreenContentOpened;
  virtual bool CanShowAd() const = 0;
  // Shown once already (an ad shows at most once) or destroyed: it will never show again.
  virtual bool IsSpent() const = 0;
  virtual void Destroy() = 0;
  const std::string& adUnitId() const { return unit_; }

 protected:
  std::string unit_;
};

class RewardedAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;
  static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
  // The reward callback runs when the ad ran to its end; closing early gives none.
  virtual void Show(std::function<void(const Reward&)> onReward) = 0;
};

class AppOpenAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)>;
  static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
  virtual void Show() = 0;
  virtual std::string GetResponseInfo() const = 0;
};

class MobileAds {
 public:
  static void Initialize(std::function<void()> onComplete);
  // Ask the SDK to pause the game while a full-screen ad shows.
  static void SetAppPauseOnFullScreenAd(bool pause);
  static void SetRequestConfiguration(bool testDevice);
  // Runs the action during the next frame, on the main thread.
  static void RunOnNextFrame(std::function<void()> action);
  // The app state notifier (foreground/background).
  static EventT<AppState>& AppStateChanged();
};
