#include "state/coins_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

Ref<CoinsManager> CoinsManager::Instance;

void CoinsManager::Awake() {
  Instance = this;
  SceneManager::DontDestroyOnLoad(gameObject());
}

void CoinsManager::AddCoins(int amount) {
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT, 0) + amount);
}

void CoinsManager::RemoveCoins(int amount) {
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT, 0) - amount);
}

int CoinsManager::GetCoins() { return PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT, 0); }

void CoinsManager::AddScore() {
  PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT, 0) + 1);
}

void CoinsManager::SetScore(int score) { PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, score); }

void CoinsManager::ResetScore() {
  Log::Info("RESETTING SCORE");
  PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, 0);
}

int CoinsManager::GetScore() { return PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT, 0); }
