#include "backend/firebase_debugger.h"

#include "platform/core/engine.h"
#include "platform/ui/input.h"

Ref<FirebaseDebugger> FirebaseDebugger::instance;

void FirebaseDebugger::Awake() { instance = this; }

void FirebaseDebugger::Start() {
  SceneManager::DontDestroyOnLoad(gameObject());
  if (btnShow) btnShow->onClick.AddListener([this] { OnClick(); }, this);
}

void FirebaseDebugger::Update() {
  if (Input::GetKeyDown(kToggleKey)) OnClick();
}

void FirebaseDebugger::OnClick() {
  if (!OverlayPanel || OverlayPanel->activeSelf()) Hide();
  else Show();
}

void FirebaseDebugger::Show() {
  if (OverlayPanel) OverlayPanel->SetActive(true);
  if (btnShow) btnShow->gameObject()->SetActive(true);
  if (btnLabel) btnLabel->text = "Hide Debugger";
}

void FirebaseDebugger::Hide() {
  if (OverlayPanel) OverlayPanel->SetActive(false);
  if (btnLabel) btnLabel->text = "Show Debugger";
}

void FirebaseDebugger::SetMessage(const std::string& message) {
  FirebaseDebugger* d = instance.get();
  if (!d || !d->DebugText) return;
  d->DebugText->text += "--------------";
  d->DebugText->text += message;
}
