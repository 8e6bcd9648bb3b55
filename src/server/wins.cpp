#include "server/wins.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "server/weekly_job.h"
#include "store/keys.h"
#include "store/push_keys.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace server {

using nlohmann::json;
using store_keys::JoinPath;

namespace {

constexpr int kFreeLevels = 4;  // the grid opens levels 0 to 3 without anything won
constexpr int64_t kHourMs = 3600 * 1000;

int64_t Millis(Wins::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

Response Answer(int status, const json& body) {
  Response r;
  r.status = status;
  r.body = body.dump();
  return r;
}

int64_t IntOr(const json& v, const char* key, int64_t fallback = 0) {
  if (!v.is_object() || !v.contains(key) || !v[key].is_number_integer()) return fallback;
  return v[key].get<int64_t>();
}

bool WholeIn(const json& v, int64_t lo, int64_t hi) {
  return v.is_number_integer() && v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
}

// A member, or null when there is none: a const json's operator[] must not be asked for a key it
// lacks.
const json& Field(const json& v, const char* key) {
  static const json kNull;
  if (!v.is_object()) return kNull;
  auto it = v.find(key);
  return it == v.end() ? kNull : *it;
}

std::string Base(const std::string& device) { return JoinPath({"~server", "wins", device}); }

// The week whose reset is done, as the store says: /ResetScore's Monday once its stages are done,
// or, for a tree whose resets did not record their week, /LastResetDate's. A tree with neither
// counts as being in `week`, as the reset takes it.
std::string ResetWeek(JsonStore& store, const json& rs, const std::string& week) {
  if (Field(rs, "Monday").is_string())
    return rs.value("Stage", std::string()) == "done" ? Field(rs, "Monday").get<std::string>() : std::string();
  const json last = store.Get("/LastResetDate");
  Clock::TimePoint t;
  if (!last.is_string() || !Clock::ParseIso8601(last.get<std::string>() + "T00:00:00Z", t)) return week;
  return WeeklyJob::MondayOf(t);
}

}  // namespace

void Wins::LoadTemplates() {
  loaded_ = true;
  std::string dir = settings_.String("wins.templates");
  if (dir.empty()) dir = settings_.String("server.content");
  if (dir.empty()) {
    Log::Error("wins: no level templates (set wins.templates or server.content); every win is refused");
    return;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    json doc = json::parse(text.str(), nullptr, false);
    if (!doc.is_object() || !Field(doc, "category").is_string() || !Field(doc, "levels").is_array()) continue;
    auto& levels = differences_[doc["category"].get<std::string>()];
    for (const auto& lv : doc["levels"])
      if (lv.is_object() && Field(lv, "index").is_number_integer() && Field(lv, "differences").is_array() && !Field(lv, "differences").empty())
        levels[Field(lv, "index").get<int>()] = static_cast<int>(Field(lv, "differences").size());
  }
  size_t n = 0;
  for (const auto& [c, l] : differences_) n += l.size();
  if (n == 0) Log::Error("wins: no level templates in " + dir + "; every win is refused");
  else Log::Info("wins: " + std::to_string(n) + " level templates from " + dir);
}

int Wins::Differences(const std::string& category, int level) {
  std::lock_guard lock(mu_);
  if (!loaded_) LoadTemplates();
  auto c = differences_.find(category);
  if (c == differences_.end()) return -1;
  auto l = c->second.find(level);
  return l == c->second.end() ? -1 : l->second;
}

Response Wins::Report(JsonStore& store, const std::string& device, const json& body, TimePoint now) {
  auto bad = [](const std::string& why) {
    return Error(400, "bad_request",
                 "a win is {\"category\", \"level\", \"seconds\", \"wrong\", \"spots\": [...], \"resumed\"}: " + why);
  };
  if (!body.is_object()) return bad("not an object");
  if (!Field(body, "category").is_string() || Field(body, "category").get<std::string>().size() > 64) return bad("category");
  if (!WholeIn(Field(body, "level"), 0, 100000)) return bad("level");
  if (!Field(body, "seconds").is_number() || !std::isfinite(Field(body, "seconds").get<double>()) || Field(body, "seconds").get<double>() < 0 ||
      Field(body, "seconds").get<double>() > 1e7)
    return bad("seconds");
  if (!WholeIn(Field(body, "wrong"), 0, 100000)) return bad("wrong");
  if (!Field(body, "spots").is_array() || Field(body, "spots").size() > 1000) return bad("spots");
  std::vector<int> spots;
  for (const auto& s : Field(body, "spots")) {
    if (!WholeIn(s, 0, 100000)) return bad("spots");
    spots.push_back(s.get<int>());
  }
  const json resumedValue = body.contains("resumed") ? Field(body, "resumed") : json(0);
  if (!WholeIn(resumedValue, 0, static_cast<int64_t>(spots.size()))) return bad("resumed");

  const std::string category = Field(body, "category").get<std::string>();
  const int level = Field(body, "level").get<int>();
  const double seconds = Field(body, "seconds").get<double>();
  const int resumed = resumedValue.get<int>();
  const int differences = Differences(category, level);
  const std::string week = WeeklyJob::MondayOf(now);
  const int64_t at = Millis(now);
  const std::string base = Base(device);
  const std::string weekPath = JoinPath({"~server", "wins", device, "weeks", week});
  std::string spotText;
  for (int s : spots) spotText += (spotText.empty() ? "" : ",") + std::to_string(s);

  for (int attempt = 0; attempt < 10; ++attempt) {
    const json rs = store.Get("/ResetScore");
    // A win counts only in the week whose reset is done: one timed just before a reset that has
    // run since would put last week's score plus one into the cleared record.
    if (ResetWeek(store, rs, week) != week)
      return Error(503, "unavailable", "the weekly reset has not finished for this win's week; try again");
    const json state = store.Get(base + "/state");
    const json weekNode = store.Get(weekPath);
    const json blocked = store.Get(JoinPath({"Blocked", device}));
    json wonThis, wonBefore, unlocked;
    if (differences >= 0) {
      wonThis = store.Get(JoinPath({"~server", "wins", device, "won", category, std::to_string(level)}));
      if (level > 0) wonBefore = store.Get(JoinPath({"~server", "wins", device, "won", category, std::to_string(level - 1)}));
      unlocked = store.Get(JoinPath({"~server", "wins", device, "unlocked", category, std::to_string(level)}));
    }
    const int64_t score = IntOr(weekNode, "score"), refusedCount = IntOr(weekNode, "refused");
    const int64_t last = IntOr(state, "last");
    json recent = Field(state, "recent").is_object() ? Field(state, "recent") : json::object();
    for (auto it = recent.begin(); it != recent.end();) {
      if (!it->is_number_integer() || it->get<int64_t>() <= at - kHourMs) it = recent.erase(it);
      else ++it;
    }
    const double need = static_cast<double>(settings_.Int("wins.min_ms_per_difference")) / 1000.0 *
                        std::max<int>(1, static_cast<int>(spots.size()) - resumed);
    const double slack = static_cast<double>(settings_.Int("wins.clock_slack_s"));

    std::string reason, message;
    auto refuse = [&](const char* r, std::string m) {
      if (reason.empty()) {
        reason = r;
        message = std::move(m);
      }
    };
    std::vector<int> sorted = spots;
    std::sort(sorted.begin(), sorted.end());
    bool allSpots = differences >= 0 && static_cast<int>(sorted.size()) == differences;
    for (int i = 0; allSpots && i < differences; ++i) allSpots = sorted[i] == i;
    if (!blocked.is_null()) refuse("blocked", "this device is blocked");
    if (weekNode.is_object() && weekNode.value("voided", false)) refuse("week_voided", "this device's week has been voided");
    if (differences < 0) refuse("unknown_level", "there is no such level");
    if (reason.empty() && !allSpots)
      refuse("wrong_spots", "a win finds each of the level's " + std::to_string(differences) + " differences once");
    if (reason.empty() && !wonThis.is_null()) refuse("already_won", "this device has won this level already");
    if (reason.empty() && level >= kFreeLevels && wonBefore.is_null() && unlocked.is_null())
      refuse("not_reached", "the level before it has not been won, nor this one unlocked");
    if (reason.empty() && seconds < need)
      refuse("too_fast", "its differences need at least " + std::to_string(static_cast<int>(std::ceil(need))) + " s");
    if (reason.empty() && last > 0 && static_cast<double>(at - last) / 1000.0 + slack < seconds)
      refuse("too_fast", "the time claimed does not fit since the device's previous win");
    if (reason.empty() && static_cast<int64_t>(recent.size()) >= settings_.Int("wins.per_hour"))
      refuse("too_many", "at most " + settings_.String("wins.per_hour") + " wins an hour");
    const bool accepted = reason.empty();

    json entry{{"category", category}, {"level", level},      {"seconds", seconds}, {"wrong", Field(body, "wrong")},
               {"spots", spotText},    {"resumed", resumed},  {"at", at},           {"week", week},
               {"accepted", accepted}, {"reason", reason},    {"message", message}};
    const std::string key = push_keys::Next();
    json nextState = state.is_object() ? state : json::object();
    nextState["n"] = IntOr(state, "n") + 1;
    json nextWeek = weekNode.is_object() ? weekNode : json::object();
    std::vector<JsonStore::PathValue> writes;
    if (accepted) {
      recent[key] = at;
      nextState["recent"] = recent;
      nextState["last"] = at;
      nextWeek["score"] = score + 1;
      writes.push_back({base + "/log/" + key, entry});
      writes.push_back({JoinPath({"~server", "wins", device, "won", category, std::to_string(level)}),
                        json{{"at", at}, {"week", week}}});
      writes.push_back({JoinPath({"UsersNew", device, "Score"}), score + 1});
    } else {
      nextWeek["refused"] = refusedCount + 1;
      // A device that keeps sending refused wins fills no more than this of the log.
      if (refusedCount < settings_.Int("wins.refusals_logged_per_week")) writes.push_back({base + "/log/" + key, entry});
    }
    writes.push_back({weekPath, nextWeek});
    writes.push_back({base + "/state", nextState});
    if (!store.Apply({{"/ResetScore", rs}, {base + "/state", state}, {weekPath, weekNode},
                      {JoinPath({"Blocked", device}), blocked}},
                     writes))
      continue;
    if (accepted) return Answer(200, json{{"accepted", true}, {"score", score + 1}});
    Log::Info("win refused: device " + store_keys::Printable(device) + ", " + store_keys::Printable(category) + " " +
              std::to_string(level) + ": " + reason);
    return Answer(403, json{{"error", "win refused: " + message}, {"kind", "win_refused"}, {"reason", reason}, {"score", score}});
  }
  return Error(503, "unavailable", "the device's wins kept changing; try again");
}

Response Wins::Unlock(JsonStore& store, const std::string& device, const json& body, TimePoint now) {
  if (!body.is_object() || !Field(body, "category").is_string() || !WholeIn(Field(body, "level"), 0, 100000))
    return Error(400, "bad_request", "an unlock is {\"category\", \"level\"}");
  const std::string category = Field(body, "category").get<std::string>();
  const int level = Field(body, "level").get<int>();
  if (Differences(category, level) < 0) return Error(404, "not_found", "there is no such level");
  const std::string base = Base(device);
  const std::string path = JoinPath({"~server", "wins", device, "unlocked", category, std::to_string(level)});
  for (int attempt = 0; attempt < 10; ++attempt) {
    const json state = store.Get(base + "/state");
    if (!store.Get(path).is_null()) return Answer(200, json{{"unlocked", true}});
    json nextState = state.is_object() ? state : json::object();
    nextState["n"] = IntOr(state, "n") + 1;
    const int64_t at = Millis(now);
    json entry{{"unlock", true}, {"category", category}, {"level", level}, {"at", at},
               {"week", WeeklyJob::MondayOf(now)}, {"accepted", true}, {"reason", ""}, {"message", ""}};
    if (store.Apply({{base + "/state", state}},
                    {{path, at}, {base + "/log/" + push_keys::Next(), entry}, {base + "/state", nextState}}))
      return Answer(200, json{{"unlocked", true}});
  }
  return Error(503, "unavailable", "the device's wins kept changing; try again");
}

json Wins::History(JsonStore& store, const std::string& device) {
  json all = store.Get(Base(device));
  json out{{"device", device}, {"weeks", json::object()}, {"log", json::array()}};
  if (!all.is_object()) return out;
  if (all["weeks"].is_object()) out["weeks"] = all["weeks"];
  if (all["log"].is_object())
    for (const auto& [k, v] : all["log"].items()) {  // push keys: oldest first
      json e = v;
      e["key"] = k;
      out["log"].push_back(std::move(e));
    }
  return out;
}

json Wins::Void(JsonStore& store, const std::string& device, const std::string& week, TimePoint now) {
  const std::string base = Base(device);
  const std::string weekPath = JoinPath({"~server", "wins", device, "weeks", week});
  for (int attempt = 0; attempt < 10; ++attempt) {
    const json state = store.Get(base + "/state");
    const json weekNode = store.Get(weekPath);
    const json log = store.Get(base + "/log");
    std::vector<JsonStore::PathValue> writes;
    int voided = 0;
    if (log.is_object())
      for (const auto& [k, v] : log.items())
        if (v.is_object() && v.value("week", "") == week && v.value("accepted", false) && !v.value("unlock", false) &&
            !v.value("voided", false)) {
          writes.push_back({base + "/log/" + k + "/voided", true});
          ++voided;
        }
    json nextWeek = weekNode.is_object() ? weekNode : json::object();
    nextWeek["score"] = 0;
    nextWeek["voided"] = true;
    writes.push_back({weekPath, nextWeek});
    json nextState = state.is_object() ? state : json::object();
    nextState["n"] = IntOr(state, "n") + 1;
    writes.push_back({base + "/state", nextState});
    if (week == WeeklyJob::MondayOf(now) && !store.Get(JoinPath({"UsersNew", device, "Score"})).is_null())
      writes.push_back({JoinPath({"UsersNew", device, "Score"}), 0});
    if (store.Apply({{base + "/state", state}, {weekPath, weekNode}, {base + "/log", log}}, writes)) {
      Log::Warning("wins: the operator voided the week of " + week + " of device " + store_keys::Printable(device) + " (" +
                   std::to_string(voided) + " wins)");
      return json{{"device", device}, {"week", week}, {"voided", voided}};
    }
  }
  throw std::runtime_error("the device's wins kept changing");
}

}  // namespace server
