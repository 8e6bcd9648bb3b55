#include "shell/daily_rewards.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "shell/daily_reward_ui.h"
#include "shell/world_time.h"

Ref<DailyRewards> DailyRewards::Instance;

void DailyRewards::Awake() {
  if (Instance && Instance.get() != this) {
    Destroy(gameObject());
    return;
  }
  Instance = this;
}

void DailyRewards::OnDestroy() {
  if (Instance.get() == this) Instance = nullptr;
}

void DailyRewards::Start() { StartCoroutine(GetGlobalTime()); }

Coroutine DailyRewards::GetGlobalTime() {
  // The answer lands here; the routine stops with its object, the shared box outlives both.
  auto answer = std::make_shared<std::optional<HttpResponse>>();
  WorldTime::Get(worldTimeAPIURL, [answer](HttpResponse r) {
    r.slot.reset();  // the body is all we need: free the transfer's place for the next one
    *answer = std::move(r);
  });
  co_await WaitUntil([answer] { return answer->has_value(); });
  const HttpResponse& r = **answer;
  // No network: no panel and no change; the next opening of the screen asks again.
  if (!r.ok()) co_return;
  WorldTimeResponse reply;
  try {
    reply.datetime = nlohmann::json::parse(r.body).at("datetime").get<std::string>();
  } catch (const std::exception& e) {
    Log::Error(std::string("World time reply not readable: ") + e.what());
    co_return;
  }
  Clock::TimePoint now;
  if (!WorldTime::ParseDatetime(reply.datetime, now)) {
    Log::Error("World time reply not readable: datetime \"" + reply.datetime + "\"");
    co_return;
  }
  CheckDailyRewardEligibility(now);
}

void DailyRewards::CheckDailyRewardEligibility(Clock::TimePoint currentTime) {
  if (PlayerPrefs::HasKey(lastRewardTimeKey)) {
    const std::string stored = PlayerPrefs::GetString(lastRewardTimeKey, "");
    Clock::TimePoint last;
    if (!WorldTime::ParseDatetime(stored, last)) {
      // A value from an older build or another locale must not block the reward for good.
      Log::Warning("Stored daily reward time \"" + stored + "\" is not readable: counted as never claimed");
    } else {
      const double hours = std::chrono::duration<double, std::ratio<3600>>(currentTime - last).count();
      if (hours < dailyResetTimeHours) {
        Log::Info("Not eligible for daily reward yet!");
        return;
      }
    }
  }
  ClaimDailyReward(currentTime);
}

void DailyRewards::ClaimDailyReward(Clock::TimePoint currentTime) {
  if (dailyRewardUI) dailyRewardUI->OpenDailyRewards();
  // One fixed form, UTC: it reads back the same whatever the device's locale.
  PlayerPrefs::SetString(lastRewardTimeKey, Clock::FormatIso8601(currentTime));
  PlayerPrefs::Save();
}
