#include "server/weekly_job.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "store/keys.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>

namespace server {

using nlohmann::json;

namespace {

constexpr int kWinners = 10;

int64_t DayOf(WeeklyJob::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::hours>(t.time_since_epoch()).count() / 24;
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t Millis(WeeklyJob::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

int Number(const json& v) {
  if (!v.is_number()) return 0;
  const double d = v.get<double>();
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

std::string Text(const json& v) {
  if (v.is_null()) return "";
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// A member, or null when there is none: a const json's operator[] must not be asked for a key it
// lacks.
const json& Field(const json& v, const char* key) {
  static const json kNull;
  if (!v.is_object()) return kNull;
  auto it = v.find(key);
  return it == v.end() ? kNull : *it;
}

std::string UsersPath(const std::string& key, const char* field = nullptr) {
  std::vector<std::string> keys{"UsersNew", key};
  if (field) keys.emplace_back(field);
  return store_keys::JoinPath(keys);
}

json Stage(const std::string& monday, const std::string& stage, WeeklyJob::TimePoint now) {
  return json{{"IsReset", true}, {"Monday", monday}, {"Stage", stage}, {"By", "server"}, {"At", Millis(now)}};
}

}  // namespace

std::string WeeklyJob::MondayOf(TimePoint t) {
  const int back = (Clock::DayOfWeek(t) + 6) % 7;
  return Clock::FormatDate(t - std::chrono::hours(24 * back));
}

bool WeeklyJob::IsSeedKey(const std::string& key) {
  for (int i = 1; i <= 3; ++i)
    if (key == "Top Score " + std::to_string(i)) return true;
  for (int i = 4; i <= 16; ++i)
    if (key == "Score " + std::to_string(i)) return true;
  return false;
}

bool WeeklyJob::KnownDone(TimePoint now) const {
  const int back = (Clock::DayOfWeek(now) + 6) % 7;
  return doneWeekDay_.load() == DayOf(now) - back && SteadyMs() - checkedMs_.load() < 1000;
}

bool WeeklyJob::Run(JsonStore& store, TimePoint now) {
  if (KnownDone(now)) return true;
  // A store that fails is not asked again by every request.
  if (SteadyMs() - failedMs_.load() < 1000) return false;
  std::lock_guard lock(mu_);
  if (KnownDone(now)) return true;
  try {
    const bool done = RunLocked(store, now);
    if (done) {
      const int back = (Clock::DayOfWeek(now) + 6) % 7;
      doneWeekDay_.store(DayOf(now) - back);
      checkedMs_.store(SteadyMs());
    }
    return done;
  } catch (const std::exception& e) {
    Log::Error("weekly reset of " + MondayOf(now) + " failed: " + e.what());
    failedMs_.store(SteadyMs());
    return false;
  }
}

bool WeeklyJob::RunLocked(JsonStore& store, TimePoint now) {
  const std::string week = MondayOf(now);
  // A few rounds: an unfinished reset of an earlier week is finished first, then this week's runs.
  for (int round = 0; round < 8; ++round) {
    json rs = store.Get("/ResetScore");
    std::string monday, stage;
    if (Field(rs, "Monday").is_string()) {
      monday = Field(rs, "Monday").get<std::string>();
      stage = rs.value("Stage", std::string());
    } else {
      // A tree whose resets did not record their week: the last reset date tells it (a new store
      // gets one at the server's first start); without one there is nothing to go by, and this
      // week counts as begun.
      json last = store.Get("/LastResetDate");
      Clock::TimePoint t;
      if (!last.is_string() || !Clock::ParseIso8601(last.get<std::string>() + "T00:00:00Z", t)) return true;
      monday = MondayOf(t);
      stage = "done";
    }
    if (monday > week) {
      Log::Error("weekly reset: /ResetScore names the week of " + monday + ", after this week (" + week +
                 "); the server's clock or the store is off");
      return true;
    }
    bool moved = false;
    if (stage == "done") {
      if (monday == week) return true;
      Log::Warning("weekly reset of " + week + ": starting");
      moved = Archive(store, rs, week, now);
    } else if (stage == "archive" || stage.empty()) {
      moved = Archive(store, rs, monday, now);
    } else if (stage == "clear") {
      moved = Clear(store, rs, monday);
    } else if (stage == "seed") {
      moved = Seed(store, rs, monday);
    } else {
      Log::Error("weekly reset of " + monday + ": unknown stage " + store_keys::Printable(stage) + "; starting again");
      moved = Archive(store, rs, monday, now);
    }
    if (!moved) Log::Info("weekly reset of " + monday + ": /ResetScore changed meanwhile; reading it again");
  }
  Log::Error("weekly reset of " + week + ": /ResetScore kept changing; left for the next request");
  failedMs_.store(SteadyMs());
  return false;
}

bool WeeklyJob::Archive(JsonStore& store, const json& rs, const std::string& monday, TimePoint now) {
  StoreQuery q;
  q.order = StoreQuery::Order::Child;
  q.child = "Score";
  q.limit = StoreQuery::Limit::Last;
  q.count = 64;  // room for records whose Score is not a number, which are left out
  // As stored: the winners must not come from a copy of the top older than another instance's
  // last scores of the week.
  auto top = store.QueryStored("/UsersNew", q);
  std::vector<StoreChild> best;
  for (auto it = top.rbegin(); it != top.rend() && static_cast<int>(best.size()) < kWinners; ++it)
    if (it->value.is_object() && Field(it->value, "Score").is_number()) best.push_back(std::move(*it));
  json winners = json::object(), addresses = json::object();
  for (const auto& c : best) {
    const json& p = c.value;
    if (!p.contains("Name")) Log::Warning("weekly reset of " + monday + ": winner " + store_keys::Printable(c.key) + " has no name");
    winners[c.key] = json{{"Score", Number(Field(p, "Score"))}, {"Name", Text(Field(p, "Name"))}, {"AvatarIndex", Number(Field(p, "AvatarIndex"))},
                          {"Email", ""}};
    addresses[c.key] = json{{"Email", Text(Field(p, "Email"))}, {"BackUpEmail", Text(Field(p, "BackUpEmail"))}, {"Name", Text(Field(p, "Name"))},
                            {"Score", Number(Field(p, "Score"))}};
  }
  std::vector<JsonStore::PathValue> writes{
      {"/WinnersNew", winners.empty() ? json() : winners},
      {store_keys::JoinPath({"~server", "winners", monday}), addresses.empty() ? json() : addresses},
      {"/LastResetDate", monday},
      {"/ResetScore", Stage(monday, "clear", now)},
  };
  if (!store.Apply({{"/ResetScore", rs}}, writes)) return false;
  Log::Warning("weekly reset of " + monday + ": archived " + std::to_string(best.size()) + " winners");
  return true;
}

bool WeeklyJob::Clear(JsonStore& store, const json& rs, const std::string& monday) {
  json users = store.Get("/UsersNew");
  std::vector<JsonStore::PathValue> writes;
  if (users.is_object())
    for (const auto& [k, v] : users.items())
      if (v.is_object() && v.contains("Score") && v["Score"] != json(0)) writes.push_back({UsersPath(k, "Score"), 0});
  json next = rs;
  next["Stage"] = "seed";
  writes.push_back({"/ResetScore", next});
  if (!store.Apply({{"/ResetScore", rs}}, writes)) return false;
  Log::Warning("weekly reset of " + monday + ": " + std::to_string(writes.size() - 1) + " scores set to 0");
  return true;
}

bool WeeklyJob::Seed(JsonStore& store, const json& rs, const std::string& monday) {
  struct SeedEntry {
    std::string key;
    int score;
    std::string name;
    int avatar;
  };
  std::vector<SeedEntry> seeds{{"Top Score 1", 45, "Brivo", 5}, {"Top Score 2", 36, "Orlina", 2}, {"Top Score 3", 27, "Tamsk", 7}};
  for (int i = 1; i <= 13; ++i)
    seeds.push_back({"Score " + std::to_string(i + 3), 3 + static_cast<int>(randombytes_uniform(17)), "User", i});
  std::vector<JsonStore::PathValue> writes;
  for (const auto& s : seeds)
    writes.push_back({UsersPath(s.key), json{{"Score", s.score}, {"Name", s.name}, {"AvatarIndex", s.avatar}, {"Email", " "}}});
  json next = rs;
  next["Stage"] = "done";
  writes.push_back({"/ResetScore", next});
  if (!store.Apply({{"/ResetScore", rs}}, writes)) return false;
  Log::Warning("weekly reset of " + monday + ": seed entries written; done");
  return true;
}

}  // namespace server
