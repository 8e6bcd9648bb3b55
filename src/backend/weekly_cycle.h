#pragma once
// The weekly check of the leaderboard: runs in the background on the backend's completion thread
// and hands everything that touches screen objects to the main thread (MainThreadQueue).
//
// The Monday reset is claimed through a transaction on "ResetScore": IsReset goes from false to
// true together with the claimed Monday, the claiming device, the claim's time and the reset's
// stage ("archive", "clear", "seed", "done"). Only the device that won the claim resets; a reset
// left unfinished (the device was killed) is taken up by a later check on the same Monday, at the
// stage it reached, by the same device at once or by another one once the claim is older than
// the lease. On any later day it is left alone (and logged): finishing it then would clear the
// new week's scores. Each stage can be run again without harm: the archive is written whole, in
// one write, before any player is touched; the clearing only sets scores to 0 and keeps the
// players' records; the seeds come out the same however often they run.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/database.h"
#include "platform/core/engine.h"

struct WinnerRecord {
  int score = 0;
  std::string username;
  int avatar = 0;
  std::string email;
  std::string ID;  // the key of the player's record, under which the archive keeps the winner
};

class WeeklyCycle : public std::enable_shared_from_this<WeeklyCycle> {
 public:
  using WorldTimeAnswer = std::function<void(std::optional<Clock::TimePoint>)>;

  struct Options {
    DatabaseReference root;
    std::string deviceId;
    std::string lastResetDate;  // the server date this device last applied (preference)
    std::string deviceToday;    // "yyyy-MM-dd" of the device clock, for a missing LastResetDate
    // Asks the world-time service; the answer (nullopt: failed) may come on any thread.
    std::function<void(WorldTimeAnswer)> worldTime;
    double claimLeaseS = 120;
    // The backend is the game server: it shows nobody another player's "Email" (so the archive
    // has none of them) and lets the reset remove other players' records but not write them.
    bool addressesHidden = false;
    // A game server runs the Monday reset itself: the check claims nothing and arms nothing, it
    // reads the date, the flag and the winners the server left.
    bool serverResets = false;

    // Run on the main thread.
    std::function<void(const std::string& currentDates)> shouldResetScore;
    // The server's reset date as read by the check, and again once this device has reset.
    std::function<void(const std::string& resetDate)> resetDate;
    std::function<void(int trophies)> trophies;
    std::function<void()> zeroScores;
    std::function<void()> clearWinners;
    std::function<void(const std::vector<WinnerRecord>&)> winners;  // ascending score, the archive's order
    std::function<void()> resetDone;  // this device reset: write the seeds (WriteSeeds)
    std::function<void()> reloadTopList;

    // Tests: true after a named step ("claimed", "archived", "cleared") abandons the check there,
    // as a killed process would.
    std::function<bool(const std::string& step)> interrupt;
  };

  explicit WeeklyCycle(Options options) : o_(std::move(options)) {}

  // Starts the check; the task completes when it ends (failed when a step failed).
  BackendDone Run();

  // The seed entries; `scores` holds the 13 drawn scores of "Score 4" to "Score 16". Completes
  // once every write has finished and the reset is marked done.
  static BackendDone WriteSeeds(const DatabaseReference& root, const std::vector<int>& scores);

  // "yyyy-MM-dd" of the Monday of the week (UTC) holding t.
  static std::string MondayOf(Clock::TimePoint t);

 private:
  void Fail(const std::string& why);
  void AfterDate();
  void AfterWorldTime(Clock::TimePoint now);
  void Decide();
  void Claim(bool resume);
  void Archive();
  void WriteArchive(const std::vector<DataSnapshot>& top);
  void Clear();
  void LoadWinners();
  bool Interrupted(const std::string& step);
  void Post(std::function<void()> fn);

  Options o_;
  BackendDone done_;
  // Written by one step, read by the next: the steps run one after another.
  std::string currentDates_;
  Clock::TimePoint now_;
  nlohmann::json resetScore_;
  std::shared_ptr<WeeklyCycle> self_;
};
