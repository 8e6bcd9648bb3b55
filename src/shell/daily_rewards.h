#pragma once
// The daily reward: once per 24 hours of world time (never the device clock) the reward panel
// opens and the claim time is stored at once.
#include <string>

#include "platform/core/coroutine.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

class DailyRewardUI;

// The world-time service's reply as read: every other field is ignored.
struct WorldTimeResponse {
  std::string datetime;
};

class DailyRewards : public Behaviour {
 public:
  static Ref<DailyRewards> Instance;

  DailyRewardUI* dailyRewardUI = nullptr;
  static constexpr const char* lastRewardTimeKey = "LastRewardTime";
  static constexpr int dailyResetTimeHours = 24;
  // Path of the world-time service; the base address is the setting worldtime.base_url.
  static constexpr const char* worldTimeAPIURL = "/api/ip";

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  Coroutine GetGlobalTime();
  void CheckDailyRewardEligibility(Clock::TimePoint currentTime);
  void ClaimDailyReward(Clock::TimePoint currentTime);
};
