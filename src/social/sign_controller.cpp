#include "social/sign_controller.h"

#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/pref_keys.h"

Ref<SignController> SignController::instance;

std::string SignController::SignInEmail() { return PlayerPrefs::GetString(PrefKeys::SignedInEmail, ""); }
void SignController::SetSignInEmail(const std::string& email) { PlayerPrefs::SetString(PrefKeys::SignedInEmail, email); }

SignController::SignController() {
  RegisterHandler("ApplyForSignIn", [this] { ApplyForSignIn(); });
  RegisterHandler("SkipLogin", [this] { SkipLogin(); });
  RegisterHandler("Hide", [this] { Hide(); });
  RegisterHandler("ShowEmailPanel", [this] { ShowEmailPanel(); });
}

void SignController::Awake() { instance = this; }

void SignController::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void SignController::OnEnable() {
  failedId_ = FirebaseManager::OnSignInFailed.AddListener([this] { OnSignInFailed(); }, this);
  successId_ = FirebaseManager::OnSignInSuccess.AddListener([this] { OnSignInSuccess(); }, this);
}

void SignController::OnDisable() {
  // A late sign-in result changes nothing here.
  FirebaseManager::OnSignInFailed.RemoveListener(failedId_);
  FirebaseManager::OnSignInSuccess.RemoveListener(successId_);
}

void SignController::Start() {
  if (btnOkay) btnOkay->onClick.AddListener([this] { ApplyForSignIn(); }, this);
  if (btnSkip) btnSkip->onClick.AddListener([this] { SkipLogin(); }, this);
}

FirebaseManager* SignController::Manager() {
  if (FirebaseManager* m = _FirebaseManager.get()) return m;
  FirebaseManager* m = FirebaseManager::Instance();
  _FirebaseManager = m;
  return m;
}

void SignController::SetLoading(const std::string& text) {
  if (Text* t = txtLoading.get()) t->text = text;
}

GameObject* SignController::RequiredField() const {
  if (!TxtEmail) return nullptr;
  Transform* marker = TxtEmail->transform().Find("RequiredField");
  return marker ? marker->gameObject() : nullptr;
}

void SignController::LateUpdate() {
  FirebaseManager* m = Manager();
  if (m && m->initializing && !ShowPanel) {
    ShowPanel = true;
    SetLoading("Loading");
    Show();
    return;
  }
  if (!EmailPanel || !EmailPanel->activeInHierarchy()) SetLoading("Loading Services");
}

void SignController::Show() {
  if (SignInEmail().empty()) {
    SkipLogin();
    Log::Warning("SKIPPING LOG IN");
    return;
  }
  if (FirebaseManager* m = Manager()) m->SignIn(SignInEmail());
  Hide();
}

void SignController::Hide() {
  if (Overlay) Overlay->SetActive(false);
  if (EmailPanel) EmailPanel->SetActive(false);
}

void SignController::ShowEmailPanel() {
  if (NotificationPanel) NotificationPanel->SetActive(false);
  if (Overlay) Overlay->SetActive(true);
  if (EmailPanel) EmailPanel->SetActive(true);
}

void SignController::SkipLogin() {
  Hide();
  if (FirebaseManager* m = Manager()) m->Login_Or_Register();
}

void SignController::ApplyForSignIn() {
  if (FirebaseManager* m = Manager()) m->SignIn(TxtEmail ? TxtEmail->text : std::string());
}

void SignController::OnSignInSuccess() {
  if (SignInEmail().empty() && TxtEmail) SetSignInEmail(TxtEmail->text);
  Hide();
}

void SignController::OnSignInFailed() {
  if (NotificationPanel) NotificationPanel->SetActive(true);
  if (GameObject* marker = RequiredField()) marker->SetActive(true);
  SetSignInEmail("");
  Show();
}
