/*
 * Draws one tile of the level grid and decides what a tap on it does. The grid sets the look
 * through UnlockLevel, SolveLevel or LockLevel, which all end in Show. A tap reads the stored
 * states afresh and falls back on the look only where they leave the level closed. An open,
 * unsolved level asks for its pictures, raises the loading panel and opens the level screen a
 * second later, while a solved or locked one opens a popup.
 */
#include "content/selection_screen_entity.h"

#include <vector>

#include "content/category_manager.h"
#include "content/image_downloader.h"
#include "content/loading_manager.h"
#include "content/select_level.h"
#include "gameplay/unlock_level_popup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace {
// Select_Level::EvaluateTiles has the same number written out, so the two have to change together.
constexpr int kFreeLevels = 4;
constexpr int kSolved = 2;
constexpr int kUnlocked = 1;
}  // namespace

SelectionScreenEntity::SelectionScreenEntity() {
  RegisterHandler("OnClickLevel", [this] { OnClickLevel(); });
  RegisterHandler("LoadLevel", [this] { LoadLevel(); });
}

int SelectionScreenEntity::LevelState(const std::string& category, int level) {
  return PlayerPrefs::GetInt(PrefKeys::LvlSolved(category, level), 0);
}

void SelectionScreenEntity::Show(int i, const SpritePtr& picture, Look look) {
  currentLevel = i;
  if (lvlText) lvlText->text = std::to_string(i + 1);
  if (thisimage) thisimage->sprite = picture;
  if (badge) {
    // An unlocked tile has no badge picture, so the badge object is switched off below.
    badge->sprite = look == Look::Solved ? solvedBadge : look == Look::Locked ? lockedBadge : nullptr;
    badge->gameObject()->SetActive(look == Look::Solved || look == Look::Locked);
  }
  look_ = look;
}

void SelectionScreenEntity::UnlockLevel(int i) {
  Show(i, unlockedImage, Look::Unlocked);
  // Set only on this path: a free level drawn by SolveLevel keeps isFree as it was, normally
  // false.
  if (i < kFreeLevels) isFree = true;
}

void SelectionScreenEntity::SolveLevel(int i) { Show(i, solvedImage, Look::Solved); }

void SelectionScreenEntity::LockLevel(int i) { Show(i, lockedImage, Look::Locked); }

void SelectionScreenEntity::OnClickLevel() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);

  const std::string category = CategoryManager::currentCategory;
  // The index goes to two readers: the progress popup's handlers use the grid's field, the level
  // screen the stored preference.
  if (Select_Level* grid = Select_Level::instance.get()) grid->selectedlevel = currentLevel;
  PlayerPrefs::SetInt(PrefKeys::selectedLevel, currentLevel);

  const int state = LevelState(category, currentLevel);
  // Level 0 has no previous level: it is open only because it is free. A level unlocked with
  // coins or an ad (state 1) is open too, so it is never paid for twice.
  const bool previousSolved = currentLevel > 0 && LevelState(category, currentLevel - 1) == kSolved;
  const bool open = isFree || previousSolved || state == kUnlocked;

  if (open && state != kSolved) {
    DownloadLevelImage(category, currentLevel);
    if (LoadingManager* loading = LoadingManager::GetInstance()) loading->StartLoading();
    Invoke("LoadLevel", 1.f);
    return;
  }
  const bool showsSolved = look_ == Look::Solved;
  // The second half catches level 0 once it is solved: isFree is unset, there is no previous level
  // and the state is 2, so open is false although its tap must bring up the popup.
  if ((open && state == kSolved) || (!open && showsSolved)) {
    if (Select_Level* grid = Select_Level::instance.get())
      if (grid->ProgressPopup) grid->ProgressPopup->SetActive(true);
    return;
  }
  // Neither open nor solved: a locked tile offers the unlock.
  if (look_ == Look::Locked)
    if (UnlockLevelPopup* popup = UnlockLevelPopup::Instance.get()) popup->ShowPopUp(currentLevel);
}

void SelectionScreenEntity::LoadLevel() { SceneManager::LoadScene("Gameplay"); }

void SelectionScreenEntity::DownloadLevelImage(const std::string& category, int level) {
  ImageDownloader* source = ImageDownloader::instance.get();
  if (!source) {
    Log::Error("Image can't be downloaded no image source");
    return;
  }
  const std::string index = std::to_string(level);
  // Asked together: both stored pictures are decoded side by side, and kept for the level.
  std::vector<ImageDownloader::Ask> asks;
  // The callbacks only log. From level 3 on, the level screen asks for both pictures itself and
  // puts them in place.
  for (const char* type : {"Original", "Copy"})
    asks.push_back({category, index, type, [](SpritePtr) { Log::Info("image downloaded"); },
                    [](const std::string& message) { Log::Error("Image can't be downloaded " + message); }});
  source->GetImages(std::move(asks));
}
