#include "backend/firebase_events_manager.h"

#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

Ref<FirebaseEventsManager> FirebaseEventsManager::Instance;

namespace {
void Send(const char* name, int levelCount) {
  Analytics::LogEvent(name, {{"level_count", static_cast<int64_t>(levelCount)}});
  Log::Info(std::string(name) + " " + std::to_string(levelCount));
}
}  // namespace

void FirebaseEventsManager::Awake() {
  if (Instance && Instance.get() != this) {
    Destroy(gameObject());
    return;
  }
  Instance = this;
  SceneManager::DontDestroyOnLoad(gameObject());
}

void FirebaseEventsManager::LevelStarted(int levelCount) { Send("level_started", levelCount); }
void FirebaseEventsManager::LevelLost(int levelCount) { Send("level_lost", levelCount); }
void FirebaseEventsManager::LevelFinished(int levelCount) { Send("level_finished", levelCount); }
