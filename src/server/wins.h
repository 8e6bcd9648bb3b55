#pragma once
// Scores earned on the server. A device reports each level it wins (POST /wins) and the server
// adds the point; nobody else writes a device's Score. A win is refused when it is impossible by
// what the server knows: the level's template (its differences), the levels the device has won
// and unlocked, the server's clock and the device's recent wins. Every win, taken or refused, is
// kept in the device's win log under ~server/wins/{device}:
//   log/{push key}            {category, level, seconds, wrong, spots, resumed, at, week, accepted,
//                              reason, message[, voided]}; unlocks too ({unlock: true, ...})
//   won/{category}/{level}    {at, week}: the level counts once per device, ever
//   unlocked/{category}/{level}  the time of an unlock the device reported
//   weeks/{Monday}            {score, refused[, voided]}
//   state                     {n, last, recent}: a change counter, the last taken win's time and
//                             the times of the last hour's wins
// The rules are plausibility, not proof: docs/server.md says what a device can still fake.
#include "server/api.h"
#include "server/server_settings.h"
#include "store/json_store.h"

#include <map>
#include <mutex>
#include <string>

namespace server {

class Wins {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  explicit Wins(const ServerSettings& settings) : settings_(settings) {}

  // POST /wins by `device`: 200 {"accepted":true,"score":N}, or 403 {"kind":"win_refused",
  // "reason":..., "score":N} for a refused win (logged), 400 for a body that is no win at all.
  Response Report(JsonStore& store, const std::string& device, const nlohmann::json& body, TimePoint now);
  // POST /unlocks {"category","level"}: the level is reachable from now on.
  Response Unlock(JsonStore& store, const std::string& device, const nlohmann::json& body, TimePoint now);
  // The operator's view of a device's wins: {"weeks":{...}, "log":[entries, oldest first]}.
  nlohmann::json History(JsonStore& store, const std::string& device);
  // Voids a device's week: its wins of that week stop counting (its Score of this week becomes 0)
  // and it earns nothing more that week. Answers {"device","week","voided":N}.
  nlohmann::json Void(JsonStore& store, const std::string& device, const std::string& week, TimePoint now);

  // Differences of a level, or -1 when the templates have no such level.
  int Differences(const std::string& category, int level);

 private:
  void LoadTemplates();
  const ServerSettings& settings_;
  std::mutex mu_;
  bool loaded_ = false;
  std::map<std::string, std::map<int, int>> differences_;  // category -> level -> count
};

}  // namespace server
