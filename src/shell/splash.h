#pragma once
// The splash: fills its bar while "MainMenu" loads in the background, waits for the backend's
// sign-in, then lets the main menu appear.
#include "platform/core/coroutine.h"
#include "platform/core/object.h"

class Image;
class Text;

class Splash : public Behaviour {
 public:
  Image* Loading_bar = nullptr;
  Text* Percentage = nullptr;
  GameObject* iosTExt = nullptr;

  void Start() override;
  Coroutine FillBar();
};
