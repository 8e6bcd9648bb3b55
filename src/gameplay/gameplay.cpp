#include "gameplay/gameplay.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <charconv>

#include "ads/ads_manager.h"
#include "backend/firebase_events_manager.h"
#include "backend/firebase_manager.h"
#include "content/category_manager.h"
#include "content/image_downloader.h"
#include "gameplay/zoom_functionality.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/resources/resources.h"
#include "platform/storage/prefs.h"
#include "social/player_data_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/setting_screen.h"
#include "state/sound_manager.h"

Ref<Gameplay> Gameplay::instance;

namespace {

void PlayEffect(AudioClipPtr Sound_Manager::*clip) {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->*clip);
}

void Click() { PlayEffect(&Sound_Manager::buttonClick); }

void SetShown(GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

bool Shown(const GameObject* go) { return go && go->activeSelf(); }

void SetText(Text* t, const std::string& s) {
  if (t) t->text = s;
}

// Split on '^', keeping empty fields.
std::vector<std::string> SplitRecord(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = s.find('^', start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

bool ParseIndex(const std::string& s, int& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool IsTablet(const std::string& model) {
  return model.rfind("iPad", 0) == 0 || model.find("Fold2") != std::string::npos ||
         model.find("F916B") != std::string::npos;
}

}  // namespace

Gameplay::Gameplay() {
  // Named handlers: what the screen's buttons and the delayed calls run.
  const std::pair<const char*, void (Gameplay::*)()> handlers[] = {
      {"OnClickHint", &Gameplay::OnClickHint},
      {"OnClickNextButton", &Gameplay::OnClickNextButton},
      {"OnClickReplayButton", &Gameplay::OnClickReplayButton},
      {"OnClickHomeButton", &Gameplay::OnClickHomeButton},
      {"OnClickSettingScreen", &Gameplay::OnClickSettingScreen},
      {"ShowVideoAd_forOneMorechance", &Gameplay::ShowVideoAd_forOneMorechance},
      {"ShowVideoAd_forOneMoreTime", &Gameplay::ShowVideoAd_forOneMoreTime},
      {"OnClick_TimeHelp", &Gameplay::OnClick_TimeHelp},
      {"OnClick_LifeHelp", &Gameplay::OnClick_LifeHelp},
      {"OnClickCloseHelp", &Gameplay::OnClickCloseHelp},
      {"CloseAdDisclaimer", &Gameplay::CloseAdDisclaimer},
      {"CloseExtraLevel", &Gameplay::CloseExtraLevel},
      {"CloseRateUs", &Gameplay::CloseRateUs},
      {"OnClick_rateUs_btn", &Gameplay::OnClick_rateUs_btn},
      {"ActivePlane", &Gameplay::ActivePlane},
      {"Disable_PreLevel", &Gameplay::Disable_PreLevel},
      {"CloseAdDisclaimerPanel", &Gameplay::CloseAdDisclaimerPanel},
      {"CloseExtraLevelPanel", &Gameplay::CloseExtraLevelPanel},
      {"LoadMainSceneForProfile", &Gameplay::LoadMainSceneForProfile},
      {"OpenRateUsPopup", &Gameplay::OpenRateUsPopup},
      {"OnClickShowMissed", &Gameplay::OnClickShowMissed},
  };
  for (const auto& [name, fn] : handlers) RegisterHandler(name, [this, fn = fn] { (this->*fn)(); });
}

const std::vector<Prefab>& Gameplay::Puzzles() const {
  return currentCategory == "Anime" ? animePuzzles : lifestylePuzzles;
}

ZoomFunctionality* Gameplay::view() const { return obj ? obj->GetComponent<ZoomFunctionality>() : nullptr; }

// ---------------------------------------------------------------- building the level

void Gameplay::Awake() {
  // A selection without a puzzle template is never started.
  {
    int level = PlayerPrefs::GetInt(PrefKeys::selectedLevel, 0);
    currentCategory = CategoryManager::currentCategory;
    const auto& puzzles = Puzzles();
    bool plainName = !currentCategory.empty() && std::all_of(currentCategory.begin(), currentCategory.end(),
                                                             [](unsigned char c) { return std::isalnum(c) != 0; });
    if (!plainName || level < 0 || level >= static_cast<int>(puzzles.size()) || !puzzles[level]) {
      Currentlevel = level;
      Log::Error("No puzzle template for " + currentCategory + " level " + std::to_string(level));
      IsGameOVer = true;
      SetShown(missingLevelMessage, true);
      SceneManager::LoadScene("LevelSelection");
      return;
    }
  }

  if (PlayerPrefs::GetInt(PrefKeys::ADS_DISCLAIMER, 0) == 0) {
    SetShown(adsDisclaimer, true);
    IsSetting = true;
    PlayerPrefs::SetInt(PrefKeys::ADS_DISCLAIMER, 1);
  }

  lives = 3;
  UpdateLives(0);
  relaxed = SettingScreen::RelaxedPlay();
  if (relaxed) Log::Info("Relaxed play: no clock, no lives lost, no weekly score");

  std::string model = Device::Model();
  Log::Info("id " + model);
  if (IsTablet(model))
    if (CanvasScaler* scaler = gameObject()->GetComponentInParent<CanvasScaler>()) scaler->matchWidthOrHeight = 1;

  instance = this;
  if (Sound_Manager* s = Sound_Manager::instance.get())
    if (s->EffectsSource) {
      s->EffectsSource->Stop();
      s->EffectsSource->Play();
    }

  Currentlevel = PlayerPrefs::GetInt(PrefKeys::selectedLevel, 0);
  if (IsBonusLevel(Currentlevel) && PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD, 0) == 0) {
    IsSetting = true;
    SetShown(extraLevelPopup, true);
  }

  currentCategory = CategoryManager::currentCategory;
  obj = Instantiate(Puzzles()[Currentlevel], PuzzleParent);
  ZoomFunctionality* v = view();

  // Pictures: built in for the first three levels, from the image source after that.
  const std::string level = std::to_string(Currentlevel);
  if (v && Currentlevel < 3) {
    if (v->original) v->original->sprite = Resources::LoadSprite(currentCategory + "/Original/" + level);
    if (v->copy) v->copy->sprite = Resources::LoadSprite(currentCategory + "/Copy/" + level);
  } else if (v) {
    ImageDownloader* source = ImageDownloader::instance.get();
    for (const char* type : {"Original", "Copy"}) {
      Ref<Image> target = std::string(type) == "Original" ? v->original : v->copy;
      if (!source) {
        Log::Error("Image can't be downloaded no image source");
        continue;
      }
      source->GetImage(
          currentCategory, level, type,
          [target](SpritePtr picture) {
            if (Image* img = target.get()) img->sprite = std::move(picture);
          },
          [](const std::string& message) { Log::Error("Image can't be downloaded " + message); });
    }
  }

  TotalSpots = v ? static_cast<int>(v->Original_Hints.size()) : 0;
  shapeNumber = Random::Range(0, static_cast<int>(points_sp.size()));
  for (int i = 0; i < TotalSpots && i < static_cast<int>(points_to_solve.size()); ++i) {
    if (Image* img = points_to_solve[i]->GetComponent<Image>())
      if (!points_sp.empty()) img->sprite = points_sp[shapeNumber];
    points_to_solve[i]->SetActive(true);
  }

  if (Sound_Manager* s = Sound_Manager::instance.get()) {
    FirebaseManager* backend = FirebaseManager::Instance();
    if (backend && backend->downloadedTexture) s->avatar = backend->downloadedTexture;
    if (s->avatar)
      for (Image* img : avatar_sp)
        if (img) img->sprite = s->avatar;
  }

  if (PlayerPrefs::GetInt(PrefKeys::PreLevelShow, 0) != 0) {
    SetShown(Prelevel, false);
  } else {
    SetShown(Prelevel, true);
    Invoke("Disable_PreLevel", 3.5f);
    PlayerPrefs::SetInt(PrefKeys::PreLevelShow, 1);
  }

  ShowHintCount();
}

void Gameplay::ShowHintCount() {
  int hints = PlayerPrefs::GetInt(PrefKeys::HintsCount, 0);
  SetText(PlayerHintsCounter, std::to_string(hints));
  if (!HintButton || HintButton->transform().childCount() < 2) return;
  HintButton->transform().GetChild(0)->gameObject()->SetActive(hints <= 0);
  HintButton->transform().GetChild(1)->gameObject()->SetActive(hints > 0);
}

void Gameplay::Start() {
  if (!levelReady()) return;
  index_solved = 0;
  GetProgress();
  UpdatePoints();
  if (PlayerPrefs::GetInt(PrefKeys::HintsCount, 0) > 2000 && PlayerHintsCounter) {
    PlayerHintsCounter->gameObject()->SetActive(false);
    if (Transform* parent = PlayerHintsCounter->transform().parent())
      if (Transform* badge = parent->GetChild(1)) badge->gameObject()->SetActive(true);
  }
  // A preview cannot be finished: its clock must not run out and overwrite the stored record with
  // a loss.
  if (PlayerPrefs::GetInt(PrefKeys::PreviewOnly, 0) == 1) return;
  StartTimerRoutine();
}

void Gameplay::GetProgress() {
  if (FirebaseEventsManager* events = FirebaseEventsManager::Instance.get()) events->LevelStarted(Currentlevel);
  ZoomFunctionality* v = view();
  if (!v) return;
  p = SplitRecord(PlayerPrefs::GetString(PrefKeys::LvlProgress(currentCategory, Currentlevel), ""));
  bool preview = PlayerPrefs::GetInt(PrefKeys::PreviewOnly, 0) == 1;
  // A preview has nothing to play with, whatever its record holds.
  if (preview) {
    if (TimeText && TimeText->transform().parent()) TimeText->transform().parent()->gameObject()->SetActive(false);
    SetShown(HintButton, false);
  }

  // The spots the record lists; a damaged or repeated field names no new spot and is skipped.
  std::vector<std::pair<std::string, int>> found;
  for (size_t f = 2; f < p.size(); ++f) {
    int n = 0;
    bool repeated = std::any_of(found.begin(), found.end(), [&](const auto& e) { return e.first == p[f]; });
    if (!ParseIndex(p[f], n) || n < 0 || n >= static_cast<int>(v->Original_Hints.size()) ||
        n >= static_cast<int>(v->Copy_Hints.size()) || repeated) {
      Log::Warning("Ignoring progress field " + p[f]);
      continue;
    }
    found.emplace_back(p[f], n);
  }
  // Every spot listed: a solved level opened to play again (replay, or next into it). That play
  // starts fresh, or it could never end.
  if (!preview && found.size() == v->Original_Hints.size()) found.clear();

  ResumedSpots = static_cast<int>(found.size());
  if (found.empty()) {
    // In preview a record with fields leaves nothing to hint at.
    if (!preview || p.size() < 3) v->TotalHints = v->Original_Hints;
    return;
  }
  for (const auto& [name, n] : found) {
    PointsFound += 1;
    HintsFoundSoFar.push_back(name);
    for (GameObject* spot : {v->Original_Hints[n], v->Copy_Hints[n]}) {
      if (Button* b = spot->GetComponent<Button>()) b->SetEnabled(false);
      if (Image* img = spot->GetComponent<Image>()) {
        img->type = Image::Type::Filled;
        img->fillAmount = 1;
        img->color = Color(1, 1, 1, 1);
      }
    }
    if (index_solved < static_cast<int>(points_to_solve.size()))
      if (Image* img = points_to_solve[index_solved]->GetComponent<Image>()) img->sprite = FoundHint_sp;
    index_solved += 1;
    Found_pointNumber += 1;
  }
  // Hints point at the spots still to find.
  if (!preview) {
    v->TotalHints = v->Original_Hints;
    for (const auto& entry : found) std::erase(v->TotalHints, v->Original_Hints[entry.second]);
  }
}

void Gameplay::UpdatePoints() { SetText(CurrencyTxt, std::to_string(PlayerPrefs::GetInt(PrefKeys::diamonds, 0))); }

// ---------------------------------------------------------------- running

bool Gameplay::PanelOpen() const {
  if (IsSetting) return true;
  for (const GameObject* panel : {extraLevelPopup, adsDisclaimer, SettingScreen, HelpPopup, RateUsPanel, GameWinText,
                                  GameOVerText, missingLevelMessage, MissedBar})
    if (Shown(panel)) return true;
  return false;
}

void Gameplay::Update() {
  if (!levelReady()) return;
  IsSetting = Shown(extraLevelPopup) || Shown(adsDisclaimer) || Shown(SettingScreen);
}

std::string Gameplay::FormatTime(int seconds) {
  int m = seconds / 60, s = seconds % 60;
  if (s <= 9) return "0" + std::to_string(m) + " : 0" + std::to_string(s);
  return "0" + std::to_string(m) + ":" + std::to_string(s);
}

void Gameplay::StartTimerRoutine() {
  // One clock at a time: a restart replaces a clock that still runs.
  if (timer_) StopCoroutine(timer_);
  timer_ = StartCoroutine(StartTimer());
}

Coroutine Gameplay::StartTimer() {
  co_await WaitForSeconds(1);
  if (ZoomFunctionality* v = view()) v->GameHasStarted = true;
  while (relaxed) {  // no clock to run out: only the time played is kept
    if (!IsSetting) SecondsPlayed += 1;
    co_await WaitForSeconds(1);
  }
  while (true) {
    if (TimeInSeconds <= 0) {
      IsGameOVer = true;
      ShowGameOVer(true);
      SetText(TimeText, "00 : 00");
      co_return;
    }
    if (IsSetting) {
      co_await WaitForSeconds(1);
      co_await WaitForSeconds(1);
      continue;
    }
    SetText(TimeText, FormatTime(TimeInSeconds));
    TimeInSeconds -= 1;
    SecondsPlayed += 1;
    co_await WaitForSeconds(1);
  }
}

void Gameplay::UpdateLives(int live) {
  lives += live;
  if (live < 0) WrongTaps -= live;
  for (Image* img : lifeImage)
    if (img) img->gameObject()->SetActive(false);
  for (int i = 0; i < lives && i < static_cast<int>(lifeImage.size()); ++i)
    if (lifeImage[i]) lifeImage[i]->gameObject()->SetActive(true);
}

void Gameplay::ShowParticle(Vector3 spawnPosition) {
  if (!Particle) return;
  GameObject* marker = Instantiate(Particle, spawnPosition, &transform());
  if (!marker) return;
  std::erase_if(flying_, [](const Ref<GameObject>& m) { return !m || !m->activeSelf(); });
  flying_.push_back(marker);
  StartCoroutine(MoveParticle(marker));
}

Coroutine Gameplay::MoveParticle(GameObject* marker) {
  int target = Found_pointNumber;
  Found_pointNumber += 1;
  GameObject* slot = target < static_cast<int>(points_to_solve.size()) ? points_to_solve[target] : nullptr;
  Vector3 from = marker->transform().position();
  Vector3 to = slot ? slot->transform().position() : from;
  float t = 0;
  while ((marker->transform().position() - to).SqrMagnitude() >= 1e-10f) {
    t += Time::deltaTime();
    float k = std::clamp(t, 0.f, 1.f);
    marker->transform().SetPosition(k >= 1 ? to : from + (to - from) * k);
    co_await NextFrame();
  }
  if (slot)
    if (Image* img = slot->GetComponent<Image>()) img->sprite = FoundHint_sp;
  co_await WaitForSeconds(1);
  marker->SetActive(false);
}

// Markers whose routine was stopped would hang in mid-air over the end panels.
void Gameplay::HideFlyingMarkers() {
  for (const Ref<GameObject>& m : flying_)
    if (m) m->SetActive(false);
  flying_.clear();
}

void Gameplay::PlayHintAudio() {
  if (hintAudio) hintAudio->Play();
}

// ---------------------------------------------------------------- the end of a level

void Gameplay::ShowGameOVer(bool isTime) {
  IsGameOVer = true;
  if (FirebaseEventsManager* events = FirebaseEventsManager::Instance.get()) events->LevelLost(Currentlevel);
  PlayEffect(&Sound_Manager::LevelLose);
  PlayerPrefs::SetString(PrefKeys::LvlProgress(currentCategory, Currentlevel), std::to_string(Currentlevel));
  StopAllCoroutines();
  timer_ = {};
  HideFlyingMarkers();
  SetShown(GameOVerText, true);
  SetShown(gameOverTime, isTime);
  SetShown(gameOverLives, !isTime);
  // The first loss of a level offers help (more time and a life for an ad) above the loss panel.
  if (!helpOffered_ && HelpPopup) {
    helpOffered_ = true;
    HelpPopup->SetActive(true);
  }
}

void Gameplay::ShowGameWin() {
  StopAllCoroutines();
  timer_ = {};
  HideFlyingMarkers();
  // Markers stopped in flight never reach their slots: the win fills them all.
  for (int i = 0; i < TotalSpots && i < static_cast<int>(points_to_solve.size()); ++i)
    if (Image* img = points_to_solve[i]->GetComponent<Image>()) img->sprite = FoundHint_sp;
  int won = 0;
  {
    // The record, the win count, the payout and the solved state land together: a kill in
    // between must not leave a level that shows every spot found but was never won.
    PlayerPrefs::Transaction win;
    Save_Progress();
    if (FirebaseEventsManager* events = FirebaseEventsManager::Instance.get()) events->LevelFinished(Currentlevel);
    PlayEffect(&Sound_Manager::LevelWin);
    won = PlayerPrefs::GetInt(PrefKeys::TOTAL_GAMES_WON, 0) + 1;
    PlayerPrefs::SetInt(PrefKeys::TOTAL_GAMES_WON, won);
    PlayerPrefs::Save();  // done once the transaction has landed
    IsGameOVer = true;
    ShowWin();
  }
  if (won == 3) LoadMainSceneForProfile();
}

void Gameplay::LoadMainSceneForProfile() {
  // Leaving the level ends its ad-unlock bonus, as next and home do.
  PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, 0);
  SceneManager::LoadScene(1);
}

void Gameplay::SetSpotsShown(bool shown) {
  ZoomFunctionality* v = view();
  if (!v) return;
  for (const auto* list : {&v->Original_Hints, &v->Copy_Hints})
    for (GameObject* spot : *list)
      if (Canvas* layer = ZoomFunctionality::SpotLayer(spot)) layer->SetEnabled(shown);
}

void Gameplay::ShowAllSpots() { SetSpotsShown(true); }

void Gameplay::Save_Progress() {
  SetSpotsShown(false);
  std::string record = std::to_string(Currentlevel) + "^" + std::to_string(TotalSpots);
  for (const std::string& name : HintsFoundSoFar) record += "^" + name;
  PlayerPrefs::SetString(PrefKeys::LvlProgress(currentCategory, Currentlevel), record);
}

int Gameplay::WinCoins(int level, bool unlockedWithAd) {
  if (unlockedWithAd) return 300;
  return IsBonusLevel(level) ? 200 : 50;
}

int Gameplay::StarsFor(int timeLeft) {
  if (timeLeft > 100) return 3;
  if (timeLeft > 55) return 2;
  if (timeLeft > 1) return 1;
  return 0;
}

int Gameplay::DiamondsAfterWin(int balance, int lastGain, int stars) {
  long long rest = static_cast<long long>(balance) - lastGain;
  if (rest < 1) rest = 0;
  // A balance at the top of the range stays there instead of wrapping round to a negative one.
  return CoinsManager::SaturatingAdd(static_cast<int>(std::min<long long>(rest, INT_MAX)),
                                     static_cast<long long>(stars) * 10);
}

void Gameplay::ShowWin() {
  const std::string solvedKey = PrefKeys::LvlSolved(currentCategory, Currentlevel);
  CoinsManager* wallet = CoinsManager::Instance.get();
  bool scored = false;
  SetText(levelText, std::to_string(Currentlevel + 1));
  if (PlayerPrefs::GetInt(solvedKey, 0) == 2) {
    SetText(coinsText, "0");
  } else {
    scored = true;
    int coins = WinCoins(Currentlevel, PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD, 0) == 1);
    SetText(coinsText, "+" + std::to_string(coins));
    if (wallet) {
      wallet->AddCoins(coins);
      if (!relaxed) wallet->AddScore();
    }
  }
  SetShown(GameWinText, true);
  GiveStars();
  UpdatePoints();  // the top bar shows the diamonds just paid
  PlayerDataManager* players = PlayerDataManager::instance.get();
  // A relaxed win stays off the weekly board: nothing is scored or sent.
  if (relaxed) Log::Info("Relaxed win: coins paid, no score");
  if (players && wallet && !relaxed) {
    LevelWin win;
    win.category = currentCategory;
    win.level = Currentlevel;
    win.seconds = SecondsPlayed;
    win.wrong = WrongTaps;
    win.resumed = ResumedSpots;
    for (const std::string& name : HintsFoundSoFar) {
      int n = 0;
      if (ParseIndex(name, n)) win.spots.push_back(n);
    }
    players->SendWin(win, scored, wallet->GetScore());
  }
  PlayerPrefs::SetInt(solvedKey, 2);
  if (PlayerPrefs::GetInt(PrefKeys::RatedAlready, 0) != 1 && Random::Range(0, 10) < 5) OpenRateUsPopup();
  if (players) players->GetLeaderboard();
}

void Gameplay::OpenRateUsPopup() { SetShown(RateUsPanel, true); }

void Gameplay::GiveStars() {
  // Relaxed play earns the stars the same speed earns on the clock.
  starwon = StarsFor(relaxed ? TimeInSeconds - SecondsPlayed : TimeInSeconds);
  for (int i = 0; i < starwon && i < static_cast<int>(GameWinstars.size()); ++i)
    if (GameWinstars[i]) GameWinstars[i]->color.a = 1;
  const std::string lastKey = PrefKeys::LastDiamondsEarned(currentCategory, Currentlevel);
  int lastGain = PlayerPrefs::GetInt(lastKey, 0);
  // Older builds kept one value per level number for both categories; it is Anime's, read until
  // Anime's own key is written below.
  if (currentCategory == "Anime" && !PlayerPrefs::HasKey(lastKey))
    lastGain = PlayerPrefs::GetInt(PrefKeys::LegacyLastDiamondsEarned(Currentlevel), 0);
  int balance = DiamondsAfterWin(PlayerPrefs::GetInt(PrefKeys::diamonds, 0), lastGain, starwon);
  PlayerPrefs::SetInt(PrefKeys::diamonds, balance);
  SetText(DiamondsGainText, std::to_string(starwon * 10));
  PlayerPrefs::SetInt(lastKey, starwon * 10);
}

// ---------------------------------------------------------------- hints and second chances

void Gameplay::OnClickHint() {
  ZoomFunctionality* v = view();
  if (!v || !v->GameHasStarted) return;
  Click();
  int hints = PlayerPrefs::GetInt(PrefKeys::HintsCount, 0);
  if (hints <= 0) {
    if (AdsManager* ads = AdsManager::Instance.get()) {
      Ref<Gameplay> self = this;
      ads->ShowRewardedAd([self] {
        if (Gameplay* g = self.get()) g->GiveHint();
      });
    }
    return;
  }
  hints -= 1;
  PlayerPrefs::SetInt(PrefKeys::HintsCount, hints);
  SetText(PlayerHintsCounter, std::to_string(hints));
  if (hints <= 0 && HintButton && HintButton->transform().childCount() >= 2) {
    HintButton->transform().GetChild(1)->gameObject()->SetActive(false);
    HintButton->transform().GetChild(0)->gameObject()->SetActive(true);
  }
  v->ShowHint();
}

void Gameplay::GiveHint() {
  int hints = PlayerPrefs::GetInt(PrefKeys::HintsCount, 0) + 1;
  PlayerPrefs::SetInt(PrefKeys::HintsCount, hints);
  SetText(PlayerHintsCounter, std::to_string(hints));
  if (HintButton && HintButton->transform().childCount() >= 2) {
    HintButton->transform().GetChild(0)->gameObject()->SetActive(false);
    HintButton->transform().GetChild(1)->gameObject()->SetActive(true);
  }
  SetShown(HelpPopup, false);
  IsSetting = false;
  ShowAllSpots();
  Invoke("ActivePlane", 1);
}

void Gameplay::ShowInterfaceForAd(void (Gameplay::*reward)()) {
  Click();
  AdsManager* ads = AdsManager::Instance.get();
  if (!ads) return;
  bool hide = ads->IsRewardReady();
  if (hide) SetShown(allCanvas, false);
  Ref<Gameplay> self = this;
  ads->ShowRewardedAd(
      [self, reward] {
        if (Gameplay* g = self.get()) (g->*reward)();
      },
      // No reward (closed early, failed, none loaded): the interface must come back.
      [self] {
        if (Gameplay* g = self.get()) SetShown(g->allCanvas, true);
      });
}

void Gameplay::ShowVideoAd_forOneMorechance() { ShowInterfaceForAd(&Gameplay::GiveLife); }

void Gameplay::ShowVideoAd_forOneMoreTime() { ShowInterfaceForAd(&Gameplay::Give15secTimeHelp); }

void Gameplay::OnClick_TimeHelp() {
  Click();
  if (AdsManager* ads = AdsManager::Instance.get()) {
    Ref<Gameplay> self = this;
    ads->ShowRewardedAd([self] {
      if (Gameplay* g = self.get()) g->GiveChance();
    });
  }
}

void Gameplay::OnClick_LifeHelp() { OnClick_TimeHelp(); }

void Gameplay::GiveLife() {
  SetShown(allCanvas, true);
  ShowAllSpots();
  if (ZoomFunctionality* v = view()) v->wrongClicks = 2;
  UpdateLives(1);
  SetShown(HelpPopup, false);
  IsSetting = false;
  StartTimerRoutine();
  SetShown(GameOVerText, false);
  Invoke("ActivePlane", 1);
}

void Gameplay::Give15secTimeHelp() {
  SetShown(allCanvas, true);
  TimeInSeconds += 30;
  ShowAllSpots();
  SetShown(HelpPopup, false);
  IsSetting = false;
  StartTimerRoutine();
  SetShown(GameOVerText, false);
  Invoke("ActivePlane", 1);
}

void Gameplay::GiveChance() {
  SetShown(GameOVerText, false);
  // The help popup asked for this ad: it goes, or it would cover the level it gave back.
  SetShown(HelpPopup, false);
  IsSetting = false;
  // At least 30 s, never less than was left (a loss by taps can leave plenty).
  TimeInSeconds = std::max(TimeInSeconds, 30);
  UpdateLives(1);
  if (ZoomFunctionality* v = view()) v->wrongClicks = 2;
  ShowAllSpots();
  StartTimerRoutine();
  Invoke("ActivePlane", 1);
}

void Gameplay::ActivePlane() {
  IsGameOVer = false;
  IsSetting = false;
  if (ZoomFunctionality* v = view()) v->canInteract = true;
}

void Gameplay::OnClickCloseHelp() {
  Click();
  SetShown(HelpPopup, false);
  ShowAllSpots();
  Invoke("ActivePlane", 0.5f);
}

// ---------------------------------------------------------------- buttons

void Gameplay::OnClickNextButton() {
  PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, 0);
  Click();
  Currentlevel += 1;
  if (Currentlevel >= 4) {
    SceneManager::LoadScene("LevelSelection");
  } else {
    PlayerPrefs::SetInt(PrefKeys::selectedLevel, Currentlevel);
    SceneManager::LoadScene("Gameplay");
  }
}

void Gameplay::OnClickReplayButton() {
  Click();
  SceneManager::LoadScene(SceneManager::GetActiveScene().name());
}

void Gameplay::OnClickHomeButton() {
  PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, 0);
  ZoomFunctionality* v = view();
  bool preview = PlayerPrefs::GetInt(PrefKeys::PreviewOnly, 0) == 1;
  if (!preview && !(v && v->GameHasStarted)) return;
  // A level whose missed differences were shown is lost: its record stays the bare index.
  if (!Shown(GameOVerText) && !showedMissed_) Save_Progress();
  Click();
  SceneManager::LoadScene("LevelSelection");
}

void Gameplay::OnApplicationQuit() {
  PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, 0);
  OnClickHomeButton();
}

void Gameplay::OnClickSettingScreen() {
  ZoomFunctionality* v = view();
  if (!v || !v->GameHasStarted) return;
  IsSetting = true;
  Click();
  SetShown(SettingScreen, true);
}

void Gameplay::CloseAdDisclaimer() { Invoke("CloseAdDisclaimerPanel", 0.2f); }

void Gameplay::CloseAdDisclaimerPanel() {
  IsSetting = false;
  SetShown(adsDisclaimer, false);
}

void Gameplay::CloseExtraLevel() {
  SetShown(extraLevelPopup, false);
  Invoke("CloseExtraLevelPanel", 0.2f);
}

void Gameplay::CloseExtraLevelPanel() {
  IsSetting = false;
  SetShown(extraLevelPopup, false);
}

void Gameplay::OnClick_rateUs_btn() {
  Click();
  Device::OpenURL(RateUsLink);
  PlayerPrefs::SetInt(PrefKeys::RatedAlready, 1);
  SetShown(RateUsPanel, false);
}

void Gameplay::CloseRateUs() {
  Click();
  SetShown(RateUsPanel, false);
}

void Gameplay::Disable_PreLevel() { SetShown(Prelevel, false); }

// ---------------------------------------------------------------- what was missed

void Gameplay::OnClickShowMissed() {
  if (!Shown(GameOVerText) || showedMissed_) return;  // only from the loss panel, once
  Click();
  showedMissed_ = true;
  // Input stays off: closing the help offer may have scheduled the plane back on.
  IsGameOVer = true;
  CancelInvoke("ActivePlane");
  SetShown(HelpPopup, false);
  SetShown(GameOVerText, false);
  ShowAllSpots();
  StartCoroutine(RevealMissed());
}

Coroutine Gameplay::RevealMissed() {
  ZoomFunctionality* v = view();
  if (!v) co_return;
  // Both pictures whole and unzoomed, so every mark is in sight.
  for (Image* pic : {v->original, v->copy})
    if (pic) pic->transform().SetLocalScale({1, 1, 1});
  std::vector<int> missed;
  for (int i = 0; i < static_cast<int>(v->Original_Hints.size()) && i < static_cast<int>(v->Copy_Hints.size()); ++i)
    if (std::find(HintsFoundSoFar.begin(), HintsFoundSoFar.end(), v->Original_Hints[i]->name()) ==
        HintsFoundSoFar.end())
      missed.push_back(i);
  Ref<ZoomFunctionality> viewRef(v);
  for (int i : missed) {
    co_await WaitForSeconds(kRevealStep);
    ZoomFunctionality* now = viewRef.get();
    if (!now) co_return;
    Log::Info("missed " + std::to_string(i));
    for (GameObject* spot : {now->Original_Hints[i], now->Copy_Hints[i]})
      if (Image* img = spot->GetComponent<Image>()) {
        img->type = Image::Type::Filled;
        img->color = Color(1, 1, 1, 1);
        now->StartCoroutine(now->FillImage(img));
      }
  }
  co_await WaitForSeconds(kRevealDone);
  // The marks stay in sight; the strip offers home and replay, and no second chance: the answers
  // have been seen.
  SetShown(HintButton, false);
  SetShown(MissedBar, true);
}
