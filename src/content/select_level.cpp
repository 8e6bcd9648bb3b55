/*
 * Builds the level grid when the screen wakes, paints each tile from its stored state and answers
 * the screen's buttons. Awake keeps a fixed order: BuildGrid fills allLevels, then EvaluateTiles
 * walks it, so a tile's place in that list is its level index. A tapped tile writes its index into
 * selectedlevel through the static instance, and resetting progress combines it with
 * currentCategory to find the record. The button handlers pass their choice to the level screen
 * through PlayerPrefs.
 */
#include "content/select_level.h"

#include "content/category_manager.h"
#include "content/selection_screen_entity.h"
#include "content/tablet_layout.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

Ref<Select_Level> Select_Level::instance;

namespace {
void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}
}  // namespace

Select_Level::Select_Level() {
  // The names are the keys the screen's buttons are looked up by. ChangeAvatar has two overloads,
  // and the cast picks the one without an argument.
  const std::pair<const char*, void (Select_Level::*)()> handlers[] = {
      {"OpenProfileScreem", &Select_Level::OpenProfileScreem},
      {"OnClick_playbtn", &Select_Level::OnClick_playbtn},
      {"OnClick_BACKbtn", &Select_Level::OnClick_BACKbtn},
      {"OnClickPreviewProgress", &Select_Level::OnClickPreviewProgress},
      {"OnClickResetProgress", &Select_Level::OnClickResetProgress},
      {"OnClickCloseProgressPopup", &Select_Level::OnClickCloseProgressPopup},
      {"ChangeAvatar", static_cast<void (Select_Level::*)()>(&Select_Level::ChangeAvatar)},
  };
  // The member pointer is copied into the lambda because the table is gone once the constructor
  // returns.
  for (const auto& [name, fn] : handlers) RegisterHandler(name, [this, fn = fn] { (this->*fn)(); });
}

void Select_Level::Awake() {
  TabletLayout::Apply(this, 0.6f);
  instance = this;
  ChangeAvatar();
  // Ends a preview left over from an earlier visit: a tap on a tile does not touch this flag, so a
  // level opened that way would otherwise start as a preview.
  PlayerPrefs::SetInt(PrefKeys::PreviewOnly, 0);
  BuildGrid();
  EvaluateTiles();
  if (DiamondCurrency) DiamondCurrency->text = std::to_string(PlayerPrefs::GetInt(PrefKeys::diamonds, 0));
}

// TotalCount is both the next tile's index and the stop for the two loops. With 250 levels that
// makes 62 full rows and a last one of two tiles.
void Select_Level::BuildGrid() {
  if (!All_parents || !rowTemplate || !tileTemplate) return;
  const int total = PrefKeys::kLevelsPerCategory;
  // One wake-up pass for the whole grid instead of one per tile.
  BuildScope scope;
  int rows = 0;
  for (int r = 0; r < kMaxRows && TotalCount < total; ++r) {
    GameObject* row = Instantiate(rowTemplate, All_parents);
    if (!row) return;
    row->SetName("Row" + std::to_string(r));
    Transform& rt = row->transform();
    rt.SetAnchors({0, 1}, {1, 1});
    rt.SetPivot({0.5f, 1});
    rt.SetSizeDelta({0, rowHeight});
    rt.SetAnchoredPosition({0, -(gridPadding + r * rowHeight)});
    ++rows;
    for (int k = 0; k < kTilesPerRow && TotalCount < total; ++k) {
      GameObject* tile = Instantiate(tileTemplate, &rt);
      if (!tile) return;
      tile->SetName(std::to_string(TotalCount));
      Transform& tt = tile->transform();
      tt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
      // Centres the four tiles on the row: at a column width of 250 they sit at -375, -125, 125
      // and 375.
      tt.SetAnchoredPosition({(k - (kTilesPerRow - 1) / 2.f) * columnWidth, 0});
      // A tile without the component is stored as null, which keeps list position and level index
      // in step; EvaluateTiles skips it.
      allLevels.push_back(tile->GetComponent<SelectionScreenEntity>());
      ++TotalCount;
    }
  }
  // The content is as tall as its rows, so the scroll view can reach the last one.
  All_parents->SetSizeDelta({All_parents->sizeDelta().x, 2 * gridPadding + rows * rowHeight});
}

void Select_Level::EvaluateTiles() {
  currentCategory = CategoryManager::currentCategory;
  auto state = [this](int i) { return SelectionScreenEntity::LevelState(currentCategory, i); };
  for (int i = 0; i < static_cast<int>(allLevels.size()); ++i) {
    SelectionScreenEntity* tile = allLevels[i];
    if (!tile) continue;
    const int s = state(i);
    // The first four levels are never drawn locked. Handling them here also keeps the look at
    // level i - 1 below from reaching -1.
    if (i < 4) {
      if (s == 2) tile->SolveLevel(i);
      else tile->UnlockLevel(i);
      continue;
    }
    // In this order: the later call wins.
    if (s == 0) tile->LockLevel(i);
    // A level with state 0 behind a solved one is first locked above and then unlocked here.
    if (state(i - 1) == 2 || s == 1) tile->UnlockLevel(i);
    if (s == 2) tile->SolveLevel(i);
  }
}

void Select_Level::OpenProfileScreem() {
  Click();
  if (profileScreen) profileScreen->SetActive(true);
}

void Select_Level::OnClick_playbtn() {
  Click();
  SceneManager::LoadScene("MainMenu");
}

void Select_Level::OnClick_BACKbtn() {
  Click();
  SceneManager::LoadScene("CategorySelection");
}

void Select_Level::OnClickPreviewProgress() {
  Click();
  PlayerPrefs::SetInt(PrefKeys::PreviewOnly, 1);
  SceneManager::LoadScene("Gameplay");
}

void Select_Level::OnClickResetProgress() {
  // Only the finds are wiped. The solved state stays at 2, so winning the level again pays no
  // coins.
  Click();
  // A record of the bare index holds no finds: the level starts from scratch.
  PlayerPrefs::SetString(PrefKeys::LvlProgress(currentCategory, selectedlevel), std::to_string(selectedlevel));
  PlayerPrefs::SetInt(PrefKeys::PreviewOnly, 0);
  SceneManager::LoadScene("Gameplay");
}

void Select_Level::OnClickCloseProgressPopup() {
  Click();
  PlayerPrefs::SetInt(PrefKeys::PreviewOnly, 0);
  if (ProgressPopup) ProgressPopup->SetActive(false);
}

void Select_Level::ChangeAvatar() {
  if (Sound_Manager* s = Sound_Manager::instance.get())
    if (s->avatar) ChangeAvatar(s->avatar);
}

void Select_Level::ChangeAvatar(const SpritePtr& picture) {
  for (Image* img : Display_Avatrs)
    if (img) img->sprite = picture;
}
