// The game.
#include "content/category_manager.h"
#include "platform/app/app.h"
#include "scenes/screens.h"
#include "state/pref_keys.h"

int main(int argc, char** argv) {
  App app;
  app.SetPrefTypes(PrefKeys::TypeOf);
  app.SetScreensHook(RegisterScreens);
  // --category: the run's category, as if chosen on the category screen (not stored).
  App::SetCategoryHook([](const std::string& category) { CategoryManager::currentCategory = category; });
  return app.Run(argc, argv);
}
