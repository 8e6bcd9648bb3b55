#include "shell/mainmenu.h"

#include "backend/firebase_user_data.h"
#include "content/tablet_layout.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "shell/shell_backend.h"
#include "social/player_data_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

Ref<Mainmenu> Mainmenu::instance;

namespace {
void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}
void Show(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
bool Showing(GameObject* go) { return go && go->activeInHierarchy(); }
int Score() { return CoinsManager::Instance ? CoinsManager::Instance->GetScore() : 0; }
int Coins() { return CoinsManager::Instance ? CoinsManager::Instance->GetCoins() : 0; }
// Characters of UTF-8 text: every byte but the continuation bytes starts one.
int Characters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) == 0x80 ? 0 : 1;
  return n;
}
}  // namespace

Mainmenu::Mainmenu() {
  RegisterHandler("OnClick_playbtn", [this] { OnClick_playbtn(); });
  RegisterHandler("OnClick_SettingScreen", [this] { OnClick_SettingScreen(); });
  RegisterHandler("OnClick_StoreScreen", [this] { OnClick_StoreScreen(); });
  RegisterHandler("OnClick_ProfilBtn", [this] { OnClick_ProfilBtn(); });
  RegisterHandler("OnClick_TutorialScreen", [this] { OnClick_TutorialScreen(); });
  RegisterHandler("OnClick_AboutsScreen", [this] { OnClick_AboutsScreen(); });
  RegisterHandler("OnClick_BackBtn", [this] { OnClick_BackBtn(); });
  RegisterHandler("CloseAllMenus", [this] { CloseAllMenus(); });
  RegisterHandler("OpenFaqPage", [this] { OpenFaqPage(); });
  RegisterHandler("ShopClick", [this] { ShopClick(); });
  RegisterHandler("ShopBackClick", [this] { ShopBackClick(); });
  RegisterHandler("OnClickPrivacypolicy", [this] { OnClickPrivacypolicy(); });
  RegisterHandler("OnClickTermsOfUse", [this] { OnClickTermsOfUse(); });
  RegisterHandler("OnClicksubmit", [this] { OnClicksubmit(); });
  RegisterHandler("DeactiveErrormsg", [this] { DeactiveErrormsg(); });
  RegisterHandler("Soundonly", [this] { Soundonly(); });
  RegisterHandler("EnableLeaderboardButton", [this] { EnableLeaderboardButton(); });
  RegisterHandler("SetAvatar", [this] { SetAvatar(); });
  RegisterHandler("UpdatePoints", [this] { UpdatePoints(); });
}

void Mainmenu::Awake() { instance = this; }

void Mainmenu::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void Mainmenu::Start() {
  if (scoreText) scoreText->text = std::to_string(Score());
  Time::SetTimeScale(1);
  if (coinsAmount) coinsAmount->text = std::to_string(Coins());
  PlayerDataManager* players = PlayerDataManager::instance.get();
  if (players && players->Iswinner && PlayerPrefs::GetString(PrefKeys::SignedInEmail, "").empty()) {
    Show(EmailPopup, true);
    players->Iswinner = false;
  }
  TabletLayout::Apply(this, 0.6f);
  ShellBackend::SetAvatar();
  SetAvatar();
  UpdatePoints();
  if (PlayerPrefs::GetInt(PrefKeys::TOTAL_GAMES_WON, 0) == 3 && PlayerPrefs::GetInt(PrefKeys::ProfileShown, 0) == 0) {
    Log::Info("Showing game won after 3 games won");
    Show(Profile_Screen, true);
    Show(ProfileMessageScreen, true);
    PlayerPrefs::SetInt(PrefKeys::ProfileShown, 1);
  }
  if (LeaderboardButton) LeaderboardButton->interactable = false;
  Show(leaderboardLoadingIcon, true);
  Invoke("EnableLeaderboardButton", 5.f);
}

void Mainmenu::OnClick_playbtn() {
  Click();
  SceneManager::LoadSceneAsync("CategorySelection");
}

void Mainmenu::OnClick_SettingScreen() {
  Click();
  Show(SettingScreen, true);
}

void Mainmenu::OnClick_StoreScreen() {
  if (PlayerPrefs::GetInt(PrefKeys::PayoutsShown, 0) == 0) {
    Show(payoutsPopup, true);
    PlayerPrefs::SetInt(PrefKeys::PayoutsShown, 1);
  }
  Click();
  FirebaseUserData* user = ShellBackend::UserData();
  if (!user || !user->IsRegister()) Show(NamePopup, true);
  Show(StoreScreen, true);
  ShellBackend::FetchRemoteConfig();
}

void Mainmenu::OnClick_ProfilBtn() {
  Click();
  Show(Profile_Screen, true);
}

void Mainmenu::OnClick_TutorialScreen() {
  Click();
  Show(SettingScreen, false);
  Show(TutorialScreen, true);
}

void Mainmenu::OnClick_AboutsScreen() {
  Click();
  Show(SettingScreen, false);
  Show(AboutsScreen, true);
}

void Mainmenu::OnClick_BackBtn() {
  // The settings panel plays its own click when it closes itself.
  if (!Showing(SettingScreen)) Click();
  Show(MainmenuScreen, true);
}

void Mainmenu::CloseAllMenus() {
  for (GameObject* go : {Profile_Screen, MainmenuScreen, StoreScreen, AboutsScreen, TutorialScreen}) Show(go, false);
}

void Mainmenu::OnclickStepNext(int nextStepNumber) {
  Click();
  const int n = static_cast<int>(Pages_Of_tutorial.size());
  if (nextStepNumber >= 0 && nextStepNumber < n) Show(Pages_Of_tutorial[nextStepNumber], true);
  if (nextStepNumber - 1 >= 0 && nextStepNumber - 1 < n) Show(Pages_Of_tutorial[nextStepNumber - 1], false);
}

void Mainmenu::OpenFaqPage() {
  if (faqScrollView) faqScrollView->SetVerticalNormalizedPosition(1.f);
  Show(faqPanel, true);
}

void Mainmenu::ShopClick() { Show(shopPanel, true); }
void Mainmenu::ShopBackClick() { Show(shopPanel, false); }

void Mainmenu::OnClickPrivacypolicy() { OpenPage(PrivcyLink); }
void Mainmenu::OnClickTermsOfUse() { OpenPage(TermsOfUse); }

void Mainmenu::OpenPage(const std::string& url) {
  if (Device::OpenURL(url) || !linkPanel || !linkText) return;
  // Nothing opened it (no browser on this device): the player can still find the page.
  const bool chinese = PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1;
  linkText->text = (chinese ? "无法在此设备上打开浏览器。页面地址：\n" : "No browser could open the page. You find it at:\n") + url;
  Show(linkPanel, true);
}

bool Mainmenu::OnClicksubmit() {
  const std::string name = namefield ? namefield->text : "";
  const std::string email = emailfield ? emailfield->text : "";
  // A name needs three characters or more: counted as characters, not bytes ("名字" is two).
  bool error = Characters(name) <= 2 || email.empty();
  if (error) {
    Show(Errormsg, true);
    return false;
  }
  if (FirebaseUserData* user = ShellBackend::UserData()) {
    user->Email = email;
    user->Name = name;
    user->Score = Score();
  }
  ShellBackend::UpdateFirebaseUser();
  Show(Errormsg, false);
  return true;
}

void Mainmenu::DeactiveErrormsg() { Show(Errormsg, false); }

void Mainmenu::Soundonly() { Click(); }

void Mainmenu::EnableLeaderboardButton() {
  Show(leaderboardLoadingIcon, false);
  if (LeaderboardButton) LeaderboardButton->interactable = true;
}

void Mainmenu::SetAvatar() {
  if (Sound_Manager* s = Sound_Manager::instance.get())
    for (Image* img : Display_Avatrs)
      if (img) img->sprite = s->avatar;
}

void Mainmenu::SetAvatar(const SpritePtr& picture) {
  Sound_Manager* s = Sound_Manager::instance.get();
  Log::Info("avatar name " + (s && s->avatar ? s->avatar->name : std::string()));
  for (Image* img : Display_Avatrs)
    if (img) img->sprite = picture;
}

void Mainmenu::UpdatePoints() {
  if (PointCounter) PointCounter->text = std::to_string(PlayerPrefs::GetInt(PrefKeys::diamonds, 0));
}

void Mainmenu::UpdateBalances() {
  if (scoreText) scoreText->text = std::to_string(Score());
  if (coinsAmount) coinsAmount->text = std::to_string(Coins());
  UpdatePoints();
}
