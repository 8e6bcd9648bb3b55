// The game.
#include "platform/app.h"
#include "scenes/screens.h"
#include "state/pref_keys.h"

int main(int argc, char** argv) {
  App app;
  app.SetPrefTypes(PrefKeys::TypeOf);
  app.SetScreensHook(RegisterScreens);
  return app.Run(argc, argv);
}
