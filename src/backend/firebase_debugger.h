#pragma once
// An overlay for watching backend messages: F12 (or its button) shows and hides a panel holding a
// text log; SetMessage appends to the log.
#include <string>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

class FirebaseDebugger : public Behaviour {
 public:
  static Ref<FirebaseDebugger> instance;
  static constexpr const char* kToggleKey = "F12";

  GameObject* OverlayPanel = nullptr;
  Button* btnShow = nullptr;
  Text* DebugText = nullptr;
  Text* btnLabel = nullptr;  // the label of btnShow

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnClick();
  void Show();
  void Hide();
  static void SetMessage(const std::string& message);
};
