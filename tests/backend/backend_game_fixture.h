#pragma once
// The backend manager and the long-lived objects it talks to, on an embedded backend in a fresh
// data folder, driven frame by frame. The backend's completions need real time, so a wait ticks
// and sleeps a little between frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fixtures/remove_tree.h"
#include "backend/firebase_manager.h"
#include "platform/backend/default_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/device/device.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "social/previous_winners_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace backend_test {

inline constexpr double kFrame = 1.0 / 30;

// A 64 x 64 avatar with a gradient, so a stored copy can be told from another picture.
inline SpritePtr TestAvatar() {
  ImageData img;
  img.width = img.height = 64;
  img.rgba.resize(64 * 64 * 4);
  for (int i = 0; i < 64 * 64; ++i) {
    img.rgba[i * 4 + 0] = static_cast<uint8_t>(i % 64 * 4);
    img.rgba[i * 4 + 1] = static_cast<uint8_t>(i / 64 * 4);
    img.rgba[i * 4 + 2] = 77;
    img.rgba[i * 4 + 3] = 255;
  }
  return Sprite::FromImage(std::move(img), "avatar_0");
}

class GameBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (std::filesystem::path(TWINPIX_BINARY_DIR) / "test-tmp" / "backend-game" /
            (std::string(info->test_suite_name()) + "." + info->name()))
               .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Log::SetConsoleEnabled(false);
    Settings::ResetToDefaults();
    Paths::SetDataFolder(dir_);
    Clock::TimePoint tuesday;
    Clock::ParseIso8601("2026-12-22T12:00:00Z", tuesday);
    Clock::Set(tuesday);
  }
  void TearDown() override {
    StopGame();
    DefaultBackend::Reset();
    Clock::UseSystemClock();
    Paths::SetDataFolder("");
    Settings::ResetToDefaults();
    RemoveTreeWhenFree(dir_);
  }

  // One run of the game's long-lived backend objects.
  void StartGame() {
    PlayerPrefs::Open(Paths::Combine(dir_, "prefs.sqlite"));
    EmbeddedBackendOptions fast;
    fast.fullSync = false;
    DefaultBackend::Install(OpenEmbeddedBackend(dir_, fast));
    engine_ = std::make_unique<Engine>();
    GameObject* sm = GameObject::Create("Sound_Manager");
    sm->AddComponent<Sound_Manager>()->avatars.push_back(TestAvatar());
    Sound_Manager::instance->avatar = Sound_Manager::instance->avatars[0];
    GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
    GameObject* backend = GameObject::Create("FirebaseManager");
    backend->AddComponent<FirebaseLeaderBoard>();
    manager_ = backend->AddComponent<FirebaseManager>();
    backend->AddComponent<PreviousWinnersManager>();
    GameObject::Create("PlayerDataManager")->AddComponent<PlayerDataManager>();
  }
  void StopGame() {
    if (!engine_) return;
    engine_->Shutdown();
    engine_->UnloadAll();
    engine_.reset();
    MainThreadQueue::Drain();
    DefaultBackend::Reset();
    PlayerPrefs::Close();
  }

  // Ticks until `done` holds (true) or the game time runs out (false). A busy machine also gets up
  // to 10 s of real time, since the backend's worker answers in real time, not in game time.
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (double t = 0; t < seconds || std::chrono::steady_clock::now() < realEnd; t += kFrame) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // Ticks for this much game time, whatever happens.
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) Step();
  }
  void Step() {
    engine_->Tick(kFrame);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }

  // The device-based log-in, as the sign-in step starts it once the backend is connected.
  bool LogIn() {
    if (!RunUntil([&] { return manager_->initializing; })) return false;
    manager_->Login_Or_Register();
    return RunUntil([&] { return manager_->logIn; });
  }

  DatabaseReference Db() const { return DefaultBackend::Services().DatabaseRoot(); }
  template <class T>
  BackendTask<T> Wait(BackendTask<T> task) {
    for (int i = 0; i < 30000 && !task.IsCompleted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(task.IsCompleted());
    return task;
  }
  nlohmann::json Get(const std::string& path) { return Wait(Db().Child(path).GetValue()).Result().Value(); }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
  FirebaseManager* manager_ = nullptr;
};

}  // namespace backend_test
