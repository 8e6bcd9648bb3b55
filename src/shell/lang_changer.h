#pragma once
// Switches a screen's texts (and paired objects) to Chinese once the Chinese build has started:
// the splash of that build stores "IsChinese", and every screen with a LangChanger follows it.
#include <string>
#include <vector>

#include "platform/core/object.h"

class Text;

class LangChanger : public Behaviour {
 public:
  bool IsChinese = false;  // set on the splash of the Chinese build
  std::vector<GameObject*> EnglishGameobject;
  std::vector<GameObject*> chineseGameobject;
  std::vector<Text*> Textcomp;
  std::vector<std::string> chinese;

  void Awake() override;
  // Whether the stored choice is Chinese (builders pick texts that change later by it).
  static bool StoredChinese();
};
