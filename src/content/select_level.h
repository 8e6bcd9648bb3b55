#pragma once
// The screen object of "LevelSelection": builds the grid of the current category's levels,
// evaluates each tile's look from the stored states, and carries the screen's buttons.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Image;
class Text;
class SelectionScreenEntity;

class Select_Level : public Behaviour {
 public:
  static Ref<Select_Level> instance;

  static constexpr int kTilesPerRow = 4;
  static constexpr int kMaxRows = 80;

  Transform* All_parents = nullptr;
  Prefab rowTemplate;   // one row of the grid
  Prefab tileTemplate;  // one tile; its root carries a SelectionScreenEntity
  int TotalCount = 0;
  std::vector<SelectionScreenEntity*> allLevels;
  std::string currentCategory = "Anime";
  int selectedlevel = 0;
  GameObject* ProgressPopup = nullptr;
  GameObject* profileScreen = nullptr;
  std::vector<Image*> Display_Avatrs;
  Text* DiamondCurrency = nullptr;

  // Grid geometry (reference pixels): rows from the top of All_parents, tiles from its centre.
  float rowHeight = 250;
  float columnWidth = 250;
  float gridPadding = 40;

  Select_Level();
  void Awake() override;

  void OpenProfileScreem();
  void OnClick_playbtn();
  void OnClick_BACKbtn();
  void OnClickPreviewProgress();
  void OnClickResetProgress();
  void OnClickCloseProgressPopup();
  void ChangeAvatar();
  void ChangeAvatar(const SpritePtr& picture);

  // Rows "Row0".. under All_parents, four tiles each named by their index, 250 in all.
  void BuildGrid();
  // Sets each tile's look from the stored states of the current category.
  void EvaluateTiles();
};
