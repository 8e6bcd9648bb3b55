#pragma once
// What the backend benches share: a fresh data folder on the embedded backend holding a board of
// players, the game's long-lived backend objects, and taking it all down again.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/firebase_manager.h"
#include "platform/backend/default_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "social/previous_winners_manager.h"
#include "state/coins_manager.h"
#include "state/sound_manager.h"

namespace backend_game {

// An emptied folder as the data folder, its preference store, and the embedded backend on it.
inline void OpenFresh(const std::filesystem::path& dir) {
  Log::SetConsoleEnabled(false);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Paths::SetDataFolder(dir.string());
  PlayerPrefs::Open((dir / "prefs.sqlite").string());
  EmbeddedBackendOptions fast;
  fast.fullSync = false;
  DefaultBackend::Install(OpenEmbeddedBackend(dir.string(), fast));
}

// Full player records "player0".."player<n-1>", scores spread over 1..997.
inline nlohmann::json Players(int n) {
  nlohmann::json users = nlohmann::json::object();
  for (int i = 0; i < n; ++i)
    users["player" + std::to_string(i)] = {{"Name", "P" + std::to_string(i)}, {"Email", "p@x"}, {"BackUpEmail", ""},
                                           {"Country", "Spain"}, {"AvatarIndex", i % 16}, {"Score", 1 + i % 997}};
  return users;
}

template <class T>
void Wait(const BackendTask<T>& t) {
  while (!t.IsCompleted()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The game's long-lived backend objects, as the app creates them; the manager.
inline FirebaseManager* CreateObjects(SpritePtr avatar = nullptr) {
  auto* sound = GameObject::Create("Sound_Manager")->AddComponent<Sound_Manager>();
  if (avatar) sound->avatars.push_back(std::move(avatar));
  GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
  GameObject* backend = GameObject::Create("FirebaseManager");
  backend->AddComponent<FirebaseLeaderBoard>();
  auto* manager = backend->AddComponent<FirebaseManager>();
  backend->AddComponent<PreviousWinnersManager>();
  GameObject::Create("PlayerDataManager")->AddComponent<PlayerDataManager>();
  return manager;
}

inline void Close(std::unique_ptr<Engine>& engine, const std::filesystem::path& dir) {
  engine->Shutdown();
  engine->UnloadAll();
  engine.reset();
  MainThreadQueue::Drain();
  DefaultBackend::Reset();
  PlayerPrefs::Close();
  Clock::UseSystemClock();
  std::filesystem::remove_all(dir);
}

}  // namespace backend_game
