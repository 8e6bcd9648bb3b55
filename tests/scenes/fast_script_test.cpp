// A --fast run from a fresh data folder reaches the same state at the same game time whatever the
// machine's speed: one script run three times, the last pinned to one core that two spinning
// threads keep busy, prints the same listings and stores the same values, its preferences and the
// embedded backend's tree alike.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "platform/storage/paths.h"
#include "store/json_store.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using game_run::FindNode;
using game_run::kBinary;
using game_run::kNoDisplay;

constexpr double kFirstSample = 7.5, kSampleStep = 0.1;
constexpr int kSamples = 26;  // 7.5 s .. 10 s

// Listings: one once the player is signed in, then one every kSampleStep across the splash's end.
std::string Script() {
  std::string s = game_run::ScriptLine(
      0, R"("do": "wait", "text": "Firebase User Loaded Successfully", "timeout": 20)");
  s += R"({"do": "tree"})" "\n";
  for (int i = 0; i < kSamples; ++i) s += game_run::ScriptLine(kFirstSample + kSampleStep * i, R"("do": "tree")");
  return s + R"({"do": "prefs"})" "\n" R"({"do": "quit"})" "\n";
}

struct Outcome {
  int rc = -1;
  std::string out, err;
  std::vector<json> trees;
  json prefs;
  json backend;  // the embedded backend's tree, this install's id and push keys put aside
  int menuAt = -1;  // the first sample on the main menu with the daily reward offered
};

// Spins on one CPU until stopped or, at the latest, after a minute.
class CoreLoad {
 public:
  explicit CoreLoad(int cpu, int threads) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this, end] {
        while (!stop_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < end) {
        }
      });
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      pinned_ = pthread_setaffinity_np(threads_.back().native_handle(), sizeof one, &one) == 0 && pinned_;
    }
  }
  ~CoreLoad() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  bool pinned() const { return pinned_; }

 private:
  std::atomic<bool> stop_{false};
  bool pinned_ = true;
  std::vector<std::thread> threads_;
};

// cpu < 0: wherever the scheduler likes; else the game and every thread it starts share that CPU.
Outcome Play(const fs::path& data, int cpu) {
  const std::vector<std::string> args{kBinary, "--headless", "--fast", "--max-seconds", "30", "--now",
                                      "2026-12-21T10:00:00Z", "--seed", "7", "--data-dir", data.string(),
                                      "--script", "-"};
  Outcome o;
  ChildProcess game;
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  if (cpu >= 0) {
    // The child takes this thread's mask, and its threads take the child's.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return o;
  }
  const bool started = game.Start(args, Script(), kNoDisplay);
  sched_setaffinity(0, sizeof before, &before);
  if (!started) return o;
  o.rc = game.Wait(120);
  o.out = game.out();
  o.err = game.err();
  std::istringstream in(o.out);
  for (std::string line; std::getline(in, line);) {
    json j = json::parse(line, nullptr, false);
    if (j.contains("screen")) o.trees.push_back(std::move(j));
    else o.prefs = std::move(j);
  }
  // The device's id is made at random for each install, and a push key holds the real time it
  // was made at: each is replaced by what stays the same.
  if (!fs::exists(data / "device_id") || !fs::exists(data / "backend.sqlite")) return o;
  std::string device = Paths::ReadAllText((data / "device_id").string());
  while (!device.empty() && std::isspace(static_cast<unsigned char>(device.back()))) device.pop_back();
  std::string tree = JsonStore((data / "backend.sqlite").string()).Get("/").dump();
  for (size_t at; !device.empty() && (at = tree.find(device)) != std::string::npos;)
    tree.replace(at, device.size(), "DEVICE");
  o.backend = json::parse(tree);
  if (o.backend.contains("WinnersNew")) {
    json winners = json::array();
    for (const auto& [key, value] : o.backend["WinnersNew"].items()) winners.push_back(value);
    o.backend["WinnersNew"] = winners;
  }
  for (size_t i = 1; i < o.trees.size() && o.menuAt < 0; ++i) {
    const json* reward = FindNode(o.trees[i]["tree"], "dailyRewardPanel");
    if (o.trees[i]["screen"] == "MainMenu" && reward && reward->value("active", false))
      o.menuAt = static_cast<int>(i) - 1;
  }
  return o;
}

int FirstAllowedCpu() {
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 0;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &mask)) return c;
  return 0;
}

TEST(FastScriptTest, FreshFolderSignsInAndOffersTheRewardAtTheSameGameTimeOnALoadedCore) {
  ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  game_run::ScratchDir scratch("twinpix_fast");
  ASSERT_TRUE(scratch.ok());

  std::vector<Outcome> runs;
  runs.push_back(Play(scratch.path() / "idle1", -1));
  runs.push_back(Play(scratch.path() / "idle2", -1));
  {
    const int cpu = FirstAllowedCpu();
    CoreLoad load(cpu, 2);
    ASSERT_TRUE(load.pinned());
    runs.push_back(Play(scratch.path() / "loaded", cpu));
  }

  const char* names[] = {"idle", "idle again", "one loaded core"};
  for (size_t r = 0; r < runs.size(); ++r) {
    const Outcome& o = runs[r];
    SCOPED_TRACE(names[r]);
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(o.err.find("timed out"), std::string::npos) << "never signed in: " << o.err;
    EXPECT_EQ(o.err.find("--fast: going on"), std::string::npos) << o.err;
    ASSERT_EQ(o.trees.size(), size_t(kSamples + 1)) << o.out.substr(0, 2000);
    // Signed in on the splash, which then leaves for the menu with the day's reward.
    EXPECT_EQ(o.trees[0]["screen"], "SplashScreen");
    EXPECT_EQ(o.trees[1]["screen"], "SplashScreen");
    EXPECT_GT(o.menuAt, 0) << "no menu with the daily reward by " << kFirstSample + kSampleStep * (kSamples - 1)
                           << " s";
    EXPECT_TRUE(o.prefs.contains("LastRewardTime") && o.prefs["LastRewardTime"].is_string()) << o.prefs.dump();
    EXPECT_TRUE(o.backend["UsersNew"].contains("DEVICE")) << "the player's record: " << o.backend.dump();
  }
  for (size_t r = 1; r < runs.size(); ++r) {
    SCOPED_TRACE(names[r]);
    EXPECT_EQ(runs[r].menuAt, runs[0].menuAt) << "menu at sample " << runs[r].menuAt << " of " << kFirstSample
                                              << " s + n x " << kSampleStep << " s, idle: " << runs[0].menuAt;
    EXPECT_EQ(runs[r].prefs, runs[0].prefs);
    EXPECT_EQ(runs[r].backend, runs[0].backend) << json::diff(runs[0].backend, runs[r].backend).dump();
    ASSERT_EQ(runs[r].trees.size(), runs[0].trees.size());
    for (size_t i = 0; i < runs[0].trees.size(); ++i)
      if (runs[r].trees[i] != runs[0].trees[i])
        ADD_FAILURE() << "listing " << i << " differs: "
                      << json::diff(runs[0].trees[i], runs[r].trees[i]).dump().substr(0, 1500);
  }
}

}  // namespace
