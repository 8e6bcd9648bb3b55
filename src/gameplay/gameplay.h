#pragma once
// One level on the screen "Gameplay": builds it from the stored selection, runs the timer and the
// lives, keeps the progress record, ends in a win or a loss, pays out, and offers hints and second
// chances for rewarded ads.
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/coroutine.h"
#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"
#include "platform/ui/ui.h"

class ZoomFunctionality;

class Gameplay : public Behaviour {
 public:
  static Ref<Gameplay> instance;

  AudioSource* hintAudio = nullptr;
  std::vector<Prefab> animePuzzles, lifestylePuzzles;
  Prefab Particle;
  Transform* PuzzleParent = nullptr;
  bool IsGameOVer = false;
  int TimeInSeconds = 180;
  int PointsFound = 0;
  Text* TimeText = nullptr;
  Text* CurrencyTxt = nullptr;
  Text* PlayerHintsCounter = nullptr;
  GameObject* HintButton = nullptr;
  GameObject* SettingScreen = nullptr;
  GameObject* Prelevel = nullptr;
  GameObject* GameOVerText = nullptr;
  GameObject* gameOverTime = nullptr;
  GameObject* gameOverLives = nullptr;
  GameObject* GameWinText = nullptr;
  Text* levelText = nullptr;
  std::vector<Image*> lifeImage;
  int lives = 3;
  std::vector<GameObject*> points_to_solve;
  std::vector<SpritePtr> points_sp;
  bool IsSetting = false;
  int Currentlevel = 0;
  int TotalSpots = 0;
  int Found_pointNumber = 0;
  int shapeNumber = 0;
  int _points_color = 0;
  std::vector<Image*> avatar_sp;
  std::vector<std::string> HintsFoundSoFar;
  // What a game server is told of a win: the clock's seconds and the wrong taps of this play, and
  // how many found spots came from an earlier play.
  int SecondsPlayed = 0;
  // Relaxed play, read when the level starts: no clock and no lives lost; the win pays coins but
  // adds nothing to the weekly score.
  bool relaxed = false;
  int WrongTaps = 0;
  int ResumedSpots = 0;
  std::vector<std::string> p;
  SpritePtr FoundHint_sp;
  int index_solved = 0;
  GameObject* WhiteHint = nullptr;
  GameObject* WhiteHint_2 = nullptr;
  GameObject* obj = nullptr;
  GameObject* adsDisclaimer = nullptr;
  GameObject* extraLevelPopup = nullptr;
  Text* coinsText = nullptr;
  std::string currentCategory;
  GameObject* allCanvas = nullptr;
  GameObject* HelpPopup = nullptr;
  Text* DiamondsGainText = nullptr;
  std::vector<Image*> GameWinstars;
  int starwon = 0;
  GameObject* RateUsPanel = nullptr;
  std::string RateUsLink;

  // Shown instead of the level when the selection has no puzzle template.
  GameObject* missingLevelMessage = nullptr;
  // The loss panel's "Show me" button: reveals the differences that were missed.
  GameObject* ShowMissedButton = nullptr;
  // Shown once the missed differences are marked, with the ways out of the lost level.
  GameObject* MissedBar = nullptr;
  // Seconds between two revealed differences, and from the last one to the way out.
  static constexpr float kRevealStep = 0.8f;
  static constexpr float kRevealDone = 1.0f;

  Gameplay();
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationQuit() override;

  // Called by the picture view and the spots.
  void UpdateLives(int live);
  void ShowGameOVer(bool isTime);
  void ShowGameWin();
  void ShowParticle(Vector3 spawnPosition);
  void PlayHintAudio();

  void GetProgress();
  void UpdatePoints();
  void Save_Progress();
  void ShowWin();
  void GiveStars();
  void LoadMainSceneForProfile();
  void OpenRateUsPopup();

  // Button handlers.
  void OnClickHint();
  void OnClickNextButton();
  void OnClickReplayButton();
  void OnClickHomeButton();
  void OnClickSettingScreen();
  void ShowVideoAd_forOneMorechance();
  void ShowVideoAd_forOneMoreTime();
  void OnClick_TimeHelp();
  void OnClick_LifeHelp();
  void OnClickCloseHelp();
  void CloseAdDisclaimer();
  void CloseExtraLevel();
  void CloseRateUs();
  void OnClick_rateUs_btn();
  // From the loss panel: the differences not found are marked one by one; the level stays lost.
  void OnClickShowMissed();

  // Reward actions and delayed calls.
  void GiveHint();
  void GiveLife();
  void Give15secTimeHelp();
  void GiveChance();
  void ActivePlane();
  void Disable_PreLevel();
  void CloseAdDisclaimerPanel();
  void CloseExtraLevelPanel();

  Coroutine StartTimer();
  Coroutine MoveParticle(GameObject* marker);
  Coroutine RevealMissed();

  // "0" + minutes + ":" + seconds, or "0" + minutes + " : 0" + seconds below ten seconds.
  static std::string FormatTime(int seconds);
  // Every fifth level as the player counts them (LEVEL 5, 10, ...: index 4, 9, ...) is a bonus
  // level: its notice opens with it and its first win pays 200 coins.
  static bool IsBonusLevel(int level) { return level >= 0 && (level + 1) % 5 == 0; }
  // Coins of a first win: 300 after an ad unlock, 200 on a bonus level, else 50.
  static int WinCoins(int level, bool unlockedWithAd);
  // Stars from the remaining time: 3 above 100 s, 2 above 55 s, 1 above 1 s, else 0.
  static int StarsFor(int timeLeft);
  // The diamond balance after a win: the level's previous gain taken back (never below 0), the
  // new one added.
  static int DiamondsAfterWin(int balance, int lastGain, int stars);

  ZoomFunctionality* view() const;
  bool levelReady() const { return obj != nullptr; }
  // A panel of the level screen is open over the pictures: it takes the input, so the pictures
  // neither zoom nor pan.
  bool PanelOpen() const;

 private:
  void StartTimerRoutine();
  void ShowAllSpots();
  void SetSpotsShown(bool shown);
  void ShowHintCount();
  void ShowInterfaceForAd(void (Gameplay::*reward)());
  const std::vector<Prefab>& Puzzles() const;

  void HideFlyingMarkers();
  bool showedMissed_ = false;  // lost, and the missed differences shown: nothing of it is kept

  CoroutineId timer_;
  std::vector<Ref<GameObject>> flying_;
  bool helpOffered_ = false;
};
