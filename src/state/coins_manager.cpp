#include "state/coins_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

Ref<CoinsManager> CoinsManager::Instance;

void CoinsManager::Awake() {
  Instance = this;
  SceneManager::DontDestroyOnLoad(gameObject());
}

int CoinsManager::SaturatingAdd(int balance, long long amount) {
  long long sum = 0;
  if (__builtin_add_overflow(static_cast<long long>(balance), amount, &sum)) sum = amount < 0 ? INT64_MIN : INT64_MAX;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void CoinsManager::AddCoins(int amount) {
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, SaturatingAdd(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT, 0), amount));
}

void CoinsManager::RemoveCoins(int amount) {
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT,
                      SaturatingAdd(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT, 0), -static_cast<long long>(amount)));
}

int CoinsManager::GetCoins() { return PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT, 0); }

void CoinsManager::AddScore() {
  PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, SaturatingAdd(PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT, 0), 1));
}

void CoinsManager::SetScore(int score) { PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, score); }

void CoinsManager::ResetScore() {
  Log::Info("RESETTING SCORE");
  PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, 0);
}

int CoinsManager::GetScore() { return PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT, 0); }
