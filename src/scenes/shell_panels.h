#pragma once
// The main menu's larger panels, each built in its own file: the store and the daily reward; and
// the full-screen page they and the menu's other pages share.
#include <string>

#include "platform/core/object.h"

class Color_Setup;
class Mainmenu;

namespace ShellPanels {
struct Context {
  Mainmenu* menu = nullptr;
  Color_Setup* theme = nullptr;
  Transform* root = nullptr;  // the screen's canvas
};

// A full-screen page over the menu, hidden: backdrop, a bar with back and the title. Back (the
// button or the back press) hides every page and shows the menu.
GameObject* MakePage(const Context& ctx, const std::string& name, const std::string& title);
// "StoreScreen" with its Store; returns the page.
GameObject* BuildStore(const Context& ctx);
// The guided tutorial over a sample puzzle, "GuidedTutorial" under the tutorial page, hidden.
void BuildGuidedTutorial(const Context& ctx, GameObject* page);
// The daily reward's objects and its "dailyRewardPanel".
void BuildDailyReward(const Context& ctx);
}  // namespace ShellPanels
