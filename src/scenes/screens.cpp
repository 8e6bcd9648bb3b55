#include "scenes/screens.h"

#include "platform/core/engine.h"
#include "scenes/category_selection_screen.h"
#include "scenes/demo_screen.h"
#include "scenes/gameplay_screen.h"
#include "scenes/level_selection_screen.h"
#include "scenes/long_lived_objects.h"
#include "scenes/main_menu_screen.h"
#include "scenes/splash_screen.h"

void RegisterScreens() {
  // The objects that live for the whole run come with whichever screen the run opens on.
  SceneManager::SetFirstScreenHook(CreateLongLivedObjects);
  DemoScreen::Register();
  RegisterCategorySelectionScreen();
  RegisterLevelSelectionScreen();
  RegisterGameplayScreen();
  RegisterMainMenuScreen();
  RegisterSplashScreen();
}
