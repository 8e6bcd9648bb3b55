#pragma once
// The screen object of "MainMenu", the hub: the weekly score, coins, diamonds and avatar; play,
// settings, store, profile, leaderboard, tutorial, about, FAQ, privacy and terms; and the prompts
// that show once: the profile editor after the third win, the payouts popup on the first store
// visit, the e-mail prompt for a winner and the name form while the record is not registered.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Button;
class Image;
class InputField;
class ScrollRect;
class Text;

class Mainmenu : public Behaviour {
 public:
  static Ref<Mainmenu> instance;

  GameObject* MainmenuScreen = nullptr;
  GameObject* SettingScreen = nullptr;
  GameObject* StoreScreen = nullptr;
  GameObject* AboutsScreen = nullptr;
  GameObject* TutorialScreen = nullptr;
  GameObject* Profile_Screen = nullptr;
  GameObject* ProfileMessageScreen = nullptr;
  GameObject* shopPanel = nullptr;
  GameObject* payoutsPopup = nullptr;
  GameObject* faqPanel = nullptr;
  GameObject* EmailPopup = nullptr;
  GameObject* NamePopup = nullptr;
  GameObject* Errormsg = nullptr;
  ScrollRect* faqScrollView = nullptr;
  std::vector<GameObject*> Pages_Of_tutorial;
  Text* scoreText = nullptr;
  Text* coinsAmount = nullptr;
  Text* PointCounter = nullptr;
  std::vector<Image*> Display_Avatrs;
  InputField* namefield = nullptr;
  InputField* emailfield = nullptr;
  Button* LeaderboardButton = nullptr;
  GameObject* leaderboardLoadingIcon = nullptr;
  std::string PrivcyLink;
  std::string TermsOfUse;
  // Says where a page is when no browser opened it.
  GameObject* linkPanel = nullptr;
  Text* linkText = nullptr;

  Mainmenu();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnClick_playbtn();
  void OnClick_SettingScreen();
  void OnClick_StoreScreen();
  void OnClick_ProfilBtn();
  void OnClick_TutorialScreen();
  void OnClick_AboutsScreen();
  void OnClick_BackBtn();
  void CloseAllMenus();
  void OnclickStepNext(int nextStepNumber);
  void OpenFaqPage();
  void ShopClick();
  void ShopBackClick();
  void OnClickPrivacypolicy();
  void OnClickTermsOfUse();
  void OpenPage(const std::string& url);
  // True when the record update was sent (no error shown).
  bool OnClicksubmit();
  void DeactiveErrormsg();
  void Soundonly();
  void EnableLeaderboardButton();
  void SetAvatar();
  void SetAvatar(const SpritePtr& picture);
  void UpdatePoints();
  // The coin and score texts again, after a reward or a submit.
  void UpdateBalances();
};
