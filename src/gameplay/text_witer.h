#pragma once
// A text that shows the level screen's welcome message at once, or types a story letter by letter.
#include <string>

#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class Text_Witer : public Behaviour {
 public:
  Text* txt = nullptr;
  std::string story;
  float TypingDelay = 0.05f;
  Animator* Creditz = nullptr;  // may be absent; switched on after the last letter

  static constexpr const char* kWelcome = " Congrats ! Keep Playing ! Top three winners will win a egiftcard";
  static constexpr const char* kWelcomeChinese =
      " \u201c\u606d\u559c\u201d \uff01\u7ee7\u7eed\u73a9\uff01\u524d\u4e09\u540d\u83b7\u80dc\u8005\u5c06\u8d62\u5f97\u7535\u5b50\u793c\u54c1\u5361\u4e00\u5f20\uff01";

  void Awake() override;
  Coroutine PlayText();
};
