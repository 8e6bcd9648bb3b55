#pragma once
// A small screen that proves the window, text, taps, a routine and screenshots: the title
// "Twinpix", a counter and two buttons (CountButton, QuitButton).
class Scene;

class DemoScreen {
 public:
  static constexpr const char* kName = "Demo";
  static constexpr int kBuildIndex = 5;
  static void Register();
  static void Build(Scene& scene);
};
