#pragma once
// The Monday reset, run by the server on its own clock, never by a device: at the first request
// of a week whose reset is not done (or POST /weekly/run), in three stages, each one store
// transaction that goes through only while /ResetScore is as it was read:
//   archive  the ten best scoring records into /WinnersNew, each under its record's key (so its
//            photo still shows) with no address, their addresses under ~server/winners/{Monday};
//            /LastResetDate := the Monday; /ResetScore := {IsReset true, Monday, Stage "clear"}
//   clear    every Score under /UsersNew set to 0; names, addresses, countries, avatars kept
//   seed     the seed entries; Stage "done"
// Nothing of a player is touched before the archive is whole: it is the claim itself. A stage cut
// short (the store failed, the server was killed) runs again at the next request. Wins are taken
// only once the week's reset is done, so a stage finished late clears no score of its own week.
// Several instances on one store may race to a stage; the transaction lets one of them through.
#include "store/json_store.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace server {

class WeeklyJob {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // What is due for the week holding `now`, run now. True when that week's reset is done.
  // Failures are logged and leave the week to the next call.
  bool Run(JsonStore& store, TimePoint now);
  // True when this instance saw the week's reset done within the last second: most requests
  // need no store read for it.
  bool KnownDone(TimePoint now) const;

  // "yyyy-MM-dd" of the Monday (UTC) of the week holding t.
  static std::string MondayOf(TimePoint t);
  // The seed entries' keys: "Top Score 1".."3", "Score 4".."16".
  static bool IsSeedKey(const std::string& key);

 private:
  bool RunLocked(JsonStore& store, TimePoint now);
  bool Archive(JsonStore& store, const nlohmann::json& rs, const std::string& monday, TimePoint now);
  bool Clear(JsonStore& store, const nlohmann::json& rs, const std::string& monday);
  bool Seed(JsonStore& store, const nlohmann::json& rs, const std::string& monday);

  std::mutex mu_;  // one run at a time in this instance; other instances meet in the store
  std::atomic<int64_t> doneWeekDay_{-1};  // days since the epoch of the Monday seen done
  std::atomic<int64_t> checkedMs_{0};     // steady time of that sighting
  std::atomic<int64_t> failedMs_{-100000};  // steady time of the last failed run: retried a second later
};

}  // namespace server
