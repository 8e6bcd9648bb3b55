#include "gameplay/unlock_level_popup.h"

#include <string>

#include "ads/ads_manager.h"
#include "backend/firebase_manager.h"
#include "content/category_manager.h"
#include "content/select_level.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"

Ref<UnlockLevelPopup> UnlockLevelPopup::Instance;

UnlockLevelPopup::UnlockLevelPopup() {
  const std::pair<const char*, void (UnlockLevelPopup::*)()> handlers[] = {
      {"UnlockLevel", &UnlockLevelPopup::UnlockLevel},
      {"UnlockWithAd", &UnlockLevelPopup::UnlockWithAd},
      {"WatchAdForCoins", &UnlockLevelPopup::WatchAdForCoins},
      {"ShowGetCoins", &UnlockLevelPopup::ShowGetCoins},
      {"UnlockLevelWithAd", &UnlockLevelPopup::UnlockLevelWithAd},
      {"GetCoins", &UnlockLevelPopup::GetCoins},
  };
  for (const auto& [name, fn] : handlers) RegisterHandler(name, [this, fn = fn] { (this->*fn)(); });
}

void UnlockLevelPopup::Awake() { Instance = this; }

void UnlockLevelPopup::ShowPopUp(int i) {
  currentLevel = i;
  if (levelText) levelText->text = std::to_string(i + 1);
  if (popup) popup->SetActive(true);
}

void UnlockLevelPopup::UnlockLevel() {
  CoinsManager* wallet = CoinsManager::Instance.get();
  if (!wallet || wallet->GetCoins() < kUnlockPrice) {
    ShowGetCoins();
    return;
  }
  // The price and the unlocked level land together.
  PlayerPrefs::Transaction unlock;
  wallet->RemoveCoins(kUnlockPrice);
  OpenUnlockedLevel();
}

void UnlockLevelPopup::OpenUnlockedLevel() {
  if (Select_Level* grid = Select_Level::instance.get()) grid->selectedlevel = currentLevel;
  PlayerPrefs::SetInt(PrefKeys::LvlSolved(CategoryManager::currentCategory, currentLevel), 1);
  // A game server counts a level as reachable once it has seen the unlock.
  if (FirebaseManager* fm = FirebaseManager::Instance()) fm->SendUnlock(CategoryManager::currentCategory, currentLevel);
  PlayerPrefs::SetInt(PrefKeys::selectedLevel, currentLevel);
  SceneManager::LoadScene("Gameplay");
}

void UnlockLevelPopup::UnlockWithAd() { ShowAd(&UnlockLevelPopup::UnlockLevelWithAd); }

void UnlockLevelPopup::WatchAdForCoins() { ShowAd(&UnlockLevelPopup::GetCoins); }

void UnlockLevelPopup::ShowAd(void (UnlockLevelPopup::*reward)()) {
  AdsManager* ads = AdsManager::Instance.get();
  if (!ads) return;
  if (ads->IsRewardReady() && allCanvas) allCanvas->SetActive(false);
  Ref<UnlockLevelPopup> self(this);
  ads->ShowRewardedAd(
      [self, reward] {
        if (UnlockLevelPopup* p = self.get()) (p->*reward)();
      },
      // Closed early or failed: the screen must not stay without its interface.
      [self] {
        if (UnlockLevelPopup* p = self.get()) p->ShowInterface();
      });
}

void UnlockLevelPopup::ShowInterface() {
  if (allCanvas) allCanvas->SetActive(true);
}

void UnlockLevelPopup::ShowGetCoins() {
  if (showGetCoins) showGetCoins->SetActive(true);
}

void UnlockLevelPopup::UnlockLevelWithAd() {
  // The level screen pays its first win at the ad rate while this is set; it lands with the unlock.
  PlayerPrefs::Transaction unlock;
  PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, 1);
  OpenUnlockedLevel();
}

void UnlockLevelPopup::GetCoins() {
  ShowInterface();
  if (CoinsManager* wallet = CoinsManager::Instance.get()) wallet->AddCoins(kAdCoins);
  if (coinRewardAfterAd) coinRewardAfterAd->SetActive(true);
  if (popup) popup->SetActive(false);
  if (showGetCoins) showGetCoins->SetActive(false);
}
