#pragma once
// One tile of the level grid: its look (solved, unlocked, locked), its number and its tap.
#include <string>

#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Image;
class Text;

class SelectionScreenEntity : public Behaviour {
 public:
  Image* thisimage = nullptr;
  SpritePtr solvedImage, unlockedImage, lockedImage;
  Text* lvlText = nullptr;
  // The corner badge: a tick on solved tiles, a padlock on locked ones, hidden on unlocked ones.
  Image* badge = nullptr;
  SpritePtr solvedBadge, lockedBadge;
  bool isFree = false;
  int currentLevel = 0;

  SelectionScreenEntity();

  // Each sets currentLevel := i, shows i + 1 and sets the look.
  void UnlockLevel(int i);  // the first four levels are free
  void SolveLevel(int i);
  void LockLevel(int i);

  void OnClickLevel();
  // Opens the level screen.
  void LoadLevel();
  // Asks the image source for both pictures of the level; not awaited.
  void DownloadLevelImage(const std::string& category, int level);

  // Stored state of a level in a category: 0 none, 1 unlocked, 2 solved.
  static int LevelState(const std::string& category, int level);

  // The look last set; kept apart from the picture so that tiles without art still tell apart.
  enum class Look { None, Solved, Unlocked, Locked };
  Look look() const { return look_; }

 private:
  void Show(int i, const SpritePtr& picture, Look look);
  Look look_ = Look::None;
};
