#pragma once
// The sign-in step of each start: once the backend manager is connected, sign in with the
// address remembered from an earlier run, or go straight to the device-based log-in. It owns the
// remembered address ("SignedInEmail"), which the profile writes. The e-mail panel lets a player
// type an address while the backend is starting.
#include <string>

#include "backend/firebase_manager.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class Button;
class InputField;
class Text;

class SignController : public Behaviour {
 public:
  static Ref<SignController> instance;

  GameObject* Overlay = nullptr;
  GameObject* NotificationPanel = nullptr;
  GameObject* EmailPanel = nullptr;
  InputField* TxtEmail = nullptr;  // has a child marker "RequiredField"
  Button* btnOkay = nullptr;
  Button* btnSkip = nullptr;
  Ref<FirebaseManager> _FirebaseManager;  // the live manager when not set
  Ref<Text> txtLoading;                   // the splash's loading line, while it is open

  // The remembered address; empty means none.
  static std::string SignInEmail();
  static void SetSignInEmail(const std::string& email);

  SignController();
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Show();
  void Hide();
  // The e-mail panel, for a player who signs in by typing the address (from the profile or the
  // "Not signed in" notice).
  void ShowEmailPanel();
  void SkipLogin();
  void ApplyForSignIn();
  void OnSignInSuccess();
  void OnSignInFailed();

  bool shownForTests() const { return ShowPanel; }

 private:
  FirebaseManager* Manager();
  void SetLoading(const std::string& text);
  GameObject* RequiredField() const;
  bool ShowPanel = false;
  EventT<>::ListenerId failedId_ = 0, successId_ = 0;
};

// The sign-in screen is this step with its panels.
using SignInScreen = SignController;
