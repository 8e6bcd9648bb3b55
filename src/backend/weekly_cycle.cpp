#include "backend/weekly_cycle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

using json = nlohmann::json;

namespace {

// Runs `next` once every task has finished (in any way); `next` gets whether all succeeded and the
// first error. Writes issued together land in order, so nothing waits on each one.
template <class T>
void WhenAll(const std::vector<BackendTask<T>>& tasks, std::function<void(bool, std::string)> next) {
  if (tasks.empty()) {
    next(true, "");
    return;
  }
  struct Join {
    std::atomic<size_t> left;
    std::atomic<bool> ok{true};
    std::mutex m;
    std::string error;
    std::function<void(bool, std::string)> next;
  };
  auto join = std::make_shared<Join>();
  join->left = tasks.size();
  join->next = std::move(next);
  for (const auto& t : tasks) {
    t.ContinueWith([join](const BackendTask<T>& done) {
      if (!done.IsSucceeded()) {
        std::lock_guard<std::mutex> lock(join->m);
        if (join->ok.exchange(false)) join->error = done.Error().message;
      }
      if (join->left.fetch_sub(1) == 1) {
        std::string error;
        {
          std::lock_guard<std::mutex> lock(join->m);
          error = join->error;
        }
        join->next(join->ok.load(), error);
      }
    });
  }
}

int Number(const json& v) {
  if (!v.is_number()) return 0;
  const double d = v.get<double>();
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

// A value's text form; false when there is nothing there.
bool Text(const json& v, std::string& out) {
  if (v.is_null()) return false;
  out = v.is_string() ? v.get<std::string>() : v.dump();
  return true;
}

int64_t Millis(Clock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string WeeklyCycle::MondayOf(Clock::TimePoint t) {
  const int dow = Clock::DayOfWeek(t);  // 0 Sunday
  const int back = (dow + 6) % 7;
  return Clock::FormatDate(t - std::chrono::hours(24 * back));
}

void WeeklyCycle::Post(std::function<void()> fn) {
  if (fn) MainThreadQueue::Post(std::move(fn));
}

bool WeeklyCycle::Interrupted(const std::string& step) {
  if (!o_.interrupt || !o_.interrupt(step)) return false;
  Fail("interrupted after " + step);
  return true;
}

void WeeklyCycle::Fail(const std::string& why) {
  Log::Error("Weekly check failed: " + why);
  done_.Fail(BackendError{BackendErrorKind::Unavailable, why});
  self_.reset();
}

BackendDone WeeklyCycle::Run() {
  self_ = shared_from_this();  // alive until the check ends
  o_.root.Child("LastResetDate").GetValue().ContinueWith([this](const BackendTask<DataSnapshot>& t) {
    if (!t.IsSucceeded()) {
      Log::Error("Failed to retrieve last reset date: " + t.Error().message);
      Fail(t.Error().message);
      return;
    }
    if (t.Result().Exists()) {
      Log::Info("LASTRESET EXIST");
      Text(t.Result().Value(), currentDates_);
    } else {
      Log::Warning("No LastResetDate found in Firebase. Creating a new entry.");
      currentDates_ = o_.deviceToday;
      o_.root.Child("LastResetDate").SetValue(currentDates_);
      Log::Info("CREATING LAST RESET");
    }
    if (o_.resetDate) Post([fn = o_.resetDate, d = currentDates_] { fn(d); });
    AfterDate();
  });
  return done_;
}

void WeeklyCycle::AfterDate() {
  if (o_.lastResetDate != currentDates_ && o_.shouldResetScore)
    Post([fn = o_.shouldResetScore, d = currentDates_] { fn(d); });
  if (!o_.worldTime) {
    Fail("no world-time service");
    return;
  }
  o_.worldTime([this](std::optional<Clock::TimePoint> now) {
    if (!now) {
      Fail("world time unavailable");
      return;
    }
    AfterWorldTime(*now);
  });
}

void WeeklyCycle::AfterWorldTime(Clock::TimePoint now) {
  now_ = now;
  o_.root.Child("ResetScore").GetValue().ContinueWith([this](const BackendTask<DataSnapshot>& t) {
    if (!t.IsSucceeded()) {
      Fail("ResetScore could not be read: " + t.Error().message);
      return;
    }
    resetScore_ = t.Result().Value();
    if (!resetScore_.is_object() || !resetScore_.contains("IsReset") || !resetScore_["IsReset"].is_boolean()) {
      Log::Error("ResetScore/IsReset is missing or not a boolean");
      Fail("IsReset missing");
      return;
    }
    o_.root.Child("UsersNew").Child(o_.deviceId).Child("Score").GetValue().ContinueWith(
        [this](const BackendTask<DataSnapshot>& s) {
          if (!s.IsSucceeded()) {
            Fail("the player's score could not be read: " + s.Error().message);
            return;
          }
          if (s.Result().Exists() && o_.trophies) Post([fn = o_.trophies, v = Number(s.Result().Value())] { fn(v); });
          Decide();
        });
  });
}

void WeeklyCycle::Decide() {
  if (o_.serverResets) {
    LoadWinners();
    return;
  }
  const bool monday = Clock::DayOfWeek(now_) == 1;
  const std::string week = MondayOf(now_);
  const std::string claimed = resetScore_.value("Monday", std::string());
  const std::string stage = resetScore_.value("Stage", std::string());
  const std::string by = resetScore_.value("By", std::string());
  const int64_t at = resetScore_.value("At", int64_t{0});
  const bool stale = by == o_.deviceId || Millis(now_) - at > static_cast<int64_t>(o_.claimLeaseS * 1000);
  const bool unfinished = resetScore_["IsReset"].get<bool>() && !stage.empty() && stage != "done";
  // Only on its own Monday: a day later the players have earned the new week's scores.
  if (unfinished && monday && claimed == week && stale) {
    Log::Warning("RESETTINGS....... (finishing the reset of " + week + ")");
    Claim(true);
    return;
  }
  if (unfinished && (!monday || claimed != week))
    Log::Error("The reset of " + claimed + " was left unfinished at \"" + stage + "\"; the scores since then are kept");
  if (!monday) {
    Log::Warning("IS NOT MONDAY");
    o_.root.Child("ResetScore").Child("IsReset").SetValue(false).ContinueWith([this](const BackendDone& t) {
      if (!t.IsSucceeded()) {
        Fail("IsReset could not be written: " + t.Error().message);
        return;
      }
      LoadWinners();
    });
    return;
  }
  Claim(false);
}

// Claims the reset of this Monday (or takes up an unfinished one) in one compare-and-set.
void WeeklyCycle::Claim(bool resume) {
  const std::string week = MondayOf(now_);
  const std::string me = o_.deviceId;
  const int64_t nowMs = Millis(now_);
  const int64_t leaseMs = static_cast<int64_t>(o_.claimLeaseS * 1000);
  const std::string legacyDate = currentDates_;
  auto stageSeen = std::make_shared<std::string>("archive");
  o_.root.Child("ResetScore")
      .RunTransaction([=](MutableData& data) {
        json v = data.Value();
        if (!v.is_object() || !v.contains("IsReset") || !v["IsReset"].is_boolean()) return TransactionStep::Abort;
        const bool isReset = v["IsReset"].get<bool>();
        const std::string claimed = v.value("Monday", std::string());
        if (resume) {
          const std::string stage = v.value("Stage", std::string());
          const bool mine = v.value("By", std::string()) == me || nowMs - v.value("At", int64_t{0}) > leaseMs;
          if (!isReset || claimed != week || stage.empty() || stage == "done" || !mine) return TransactionStep::Abort;
          *stageSeen = stage;
        } else {
          // Done for this Monday already: the flag is up and the claim (or, for a tree from before
          // claims recorded their Monday, the last reset date) is this Monday or later.
          const std::string last = v.contains("Monday") ? claimed : legacyDate;
          if (isReset && last >= week) return TransactionStep::Abort;
          *stageSeen = "archive";
          v["Monday"] = week;
          v["Stage"] = "archive";
        }
        v["IsReset"] = true;
        v["By"] = me;
        v["At"] = nowMs;
        data.SetValue(v);
        return TransactionStep::Commit;
      })
      .ContinueWith([this, stageSeen](const BackendTask<TransactionOutcome>& t) {
        if (!t.IsSucceeded()) {
          Fail("the reset could not be claimed: " + t.Error().message);
          return;
        }
        if (!t.Result().committed) {
          LoadWinners();
          return;
        }
        if (Interrupted("claimed")) return;
        const std::string stage = *stageSeen;
        if (stage == "archive") {
          Log::Warning("RESETTINGS.......");
          Post(o_.zeroScores);
          Archive();
        } else if (stage == "clear") {
          Clear();
        } else {
          Post(o_.resetDone);
          LoadWinners();
        }
      });
}

static bool Scored(const DataSnapshot& child) { return child.Child("Score").Value().is_number(); }

// The ten best scores are read before anything is touched.
void WeeklyCycle::Archive() {
  const DatabaseReference users = o_.root.Child("UsersNew");
  users.OrderByChild("Score").LimitToLast(10).GetValue().ContinueWith([this, users](const BackendTask<DataSnapshot>& top) {
    if (!top.IsSucceeded()) {
      Fail("the top ten could not be read: " + top.Error().message);
      return;
    }
    const std::vector<DataSnapshot> children = top.Result().Children();
    if (std::all_of(children.begin(), children.end(), [](const DataSnapshot& c) { return Scored(c); })) {
      WriteArchive(children);
      return;
    }
    // Records without a number for a score sort among the last ten: the whole board is read once,
    // so that the ten best scores are archived all the same.
    users.OrderByChild("Score").GetValue().ContinueWith([this](const BackendTask<DataSnapshot>& all) {
      if (!all.IsSucceeded()) {
        Fail("the top ten could not be read: " + all.Error().message);
        return;
      }
      WriteArchive(all.Result().Children());
    });
  });
}

// `children` in the board's order (ascending score); the last ten with a score are the winners.
// Each is kept under its record's key, with whatever of its name and address it has.
void WeeklyCycle::WriteArchive(const std::vector<DataSnapshot>& children) {
  std::vector<const DataSnapshot*> scored;
  for (const auto& child : children)
    if (Scored(child)) scored.push_back(&child);
  if (scored.size() > 10) scored.erase(scored.begin(), scored.end() - 10);
  json archive = json::object();
  for (const DataSnapshot* child : scored) {
    std::string name, email;
    Text(child->Child("Name").Value(), name);
    Text(child->Child("Email").Value(), email);
    archive[child->Key()] = {{"Score", Number(child->Child("Score").Value())},
                             {"Name", name},
                             {"AvatarIndex", Number(child->Child("AvatarIndex").Value())},
                             {"Email", email}};
  }
  Log::Info("CLEARING PREVIOUS WINNERS");
  // One write: last week's winners give way to the whole new archive, or stay if it fails.
  o_.root.Child("WinnersNew").SetValue(archive.empty() ? json() : archive).ContinueWith([this](const BackendDone& t) {
    if (!t.IsSucceeded()) {
      Fail("the winners could not be archived: " + t.Error().message);
      return;
    }
    Post(o_.clearWinners);
    Log::Info("CLEARED PREVIOUS WINNERS");
    const std::string week = MondayOf(now_);
    o_.root.Child("LastResetDate").SetValue(week).ContinueWith([this, week](const BackendDone& d) {
      if (d.IsSucceeded()) {
        Log::Info("Last reset date updated successfully.");
        if (o_.resetDate) Post([fn = o_.resetDate, week] { fn(week); });
      } else {
        Log::Error("Failed to update last reset date: " + d.Error().message);
      }
      o_.root.Child("ResetScore").Child("Stage").SetValue("clear").ContinueWith([this](const BackendDone& s) {
        if (!s.IsSucceeded()) {
          Fail("the reset's stage could not be written: " + s.Error().message);
          return;
        }
        if (Interrupted("archived")) return;
        Clear();
      });
    });
  });
}

void WeeklyCycle::Clear() {
  Log::Info("CLeARING ALL SCOREs");
  o_.root.Child("UsersNew").OrderByKey().GetValue().ContinueWith([this](const BackendTask<DataSnapshot>& t) {
    if (!t.IsSucceeded()) {
      Fail("the board could not be read for clearing: " + t.Error().message);
      return;
    }
    // Scores only: every player keeps name, address, country and avatar into the new week. The
    // game server lets a device remove another player's record but not write into it, so there
    // the other players' records go as they always have.
    std::vector<BackendDone> zeros;
    const DatabaseReference users = o_.root.Child("UsersNew");
    for (const auto& child : t.Result().Children()) {
      const json score = child.Child("Score").Value();
      const bool seed = child.Key().rfind("Top Score ", 0) == 0 || child.Key().rfind("Score ", 0) == 0;
      if (o_.addressesHidden && child.Key() != o_.deviceId && !seed) zeros.push_back(users.Child(child.Key()).RemoveValue());
      else if (!score.is_null() && score != json(0)) zeros.push_back(users.Child(child.Key()).Child("Score").SetValue(0));
    }
    WhenAll(zeros, [this](bool ok, std::string error) {
      if (!ok) {
        Fail("the scores could not be cleared: " + error);
        return;
      }
      o_.root.Child("ResetScore").Child("Stage").SetValue("seed").ContinueWith([this](const BackendDone& s) {
        if (!s.IsSucceeded()) {
          Fail("the reset's stage could not be written: " + s.Error().message);
          return;
        }
        if (Interrupted("cleared")) return;
        Post(o_.resetDone);
        LoadWinners();
      });
    });
  });
}

void WeeklyCycle::LoadWinners() {
  o_.root.Child("WinnersNew").OrderByChild("Score").GetValue().ContinueWith([this](const BackendTask<DataSnapshot>& t) {
    if (!t.IsSucceeded()) {
      Fail("the winners could not be read: " + t.Error().message);
      return;
    }
    std::vector<WinnerRecord> list;
    for (const auto& child : t.Result().Children()) {
      WinnerRecord w;
      // A winner without a name or address is shown as such.
      Text(child.Child("Name").Value(), w.username);
      Text(child.Child("Email").Value(), w.email);
      w.score = Number(child.Child("Score").Value());
      w.avatar = Number(child.Child("AvatarIndex").Value());
      w.ID = child.Key();
      list.push_back(std::move(w));
    }
    if (o_.winners) Post([fn = o_.winners, list = std::move(list)] { fn(list); });
    Post(o_.reloadTopList);
    done_.Succeed(Done{});
    self_.reset();
  });
}

BackendDone WeeklyCycle::WriteSeeds(const DatabaseReference& root, const std::vector<int>& scores) {
  BackendDone done;
  struct Seed {
    std::string key;
    int score;
    std::string name;
    int avatar;
  };
  std::vector<Seed> seeds{{"Top Score 1", 45, "Brivo", 5}, {"Top Score 2", 36, "Orlina", 2}, {"Top Score 3", 27, "Tamsk", 7}};
  for (int i = 1; i <= 13; ++i)
    seeds.push_back({"Score " + std::to_string(i + 3), i - 1 < static_cast<int>(scores.size()) ? scores[i - 1] : 3, "User", i});
  std::vector<BackendDone> writes;
  const DatabaseReference users = root.Child("UsersNew");
  for (const auto& s : seeds) {
    writes.push_back(users.Child(s.key).Child("Score").SetValue(s.score));
    writes.push_back(users.Child(s.key).Child("Name").SetValue(s.name));
    writes.push_back(users.Child(s.key).Child("AvatarIndex").SetValue(s.avatar));
    writes.push_back(users.Child(s.key).Child("Email").SetValue(" "));
  }
  writes.push_back(root.Child("ResetScore").Child("Stage").SetValue("done"));
  WhenAll(writes, [done](bool ok, std::string error) {
    if (ok) done.Succeed(Done{});
    else done.Fail(BackendError{BackendErrorKind::Storage, error});
  });
  return done;
}
