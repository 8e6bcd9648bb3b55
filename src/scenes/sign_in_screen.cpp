#include "scenes/sign_in_screen.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "scenes/profile_panel.h"
#include "scenes/ui_kit.h"
#include "social/email_validator.h"
#include "social/sign_controller.h"

using namespace UiKit;

namespace {
// A card's header; named apart from the screens' own titles, since this canvas is above them all.
void Heading(Transform* card, const std::string& text, float width) {
  GameObject* header = Place(GameObject::Create("SignInHeader", card), Anchor::Top, {width, 130}, {0, 40});
  header->transform().SetPivot({0.5f, 1.f});
  AddImage(header, "panel_header", Palette::Accent, Palette::Accent);
  MakeText(&header->transform(), "Heading", text, Anchor::Center, {width - 40, 110}, {},
           TextStyle{58, Palette::White, true, TextAnchor::MiddleCenter, true});
}
}  // namespace

SignController* CreateSignInScreen() {
  GameObject* root = Ui::CreateCanvas("SignInScreen", 0.5f, 900);
  SceneManager::DontDestroyOnLoad(root);
  auto* sign = root->AddComponent<SignController>();
  // Reachable at once: the first screen's builder hands it its loading line before anything wakes.
  SignController::instance = sign;

  GameObject* overlay = Stretch(GameObject::Create("Overlay", root));
  AddImage(overlay, SpritePtr{}, Palette::Dim, Palette::Dim, true);
  overlay->SetActive(false);
  sign->Overlay = overlay;

  // Hidden at first: the step normally runs as soon as the backend is connected.
  GameObject* email = Place(GameObject::Create("EmailPanel", root), Anchor::Center, {900, 820});
  AddImage(email, "panel", Palette::White, Palette::Paper, true);
  Transform* e = &email->transform();
  Heading(e, "Sign in", 720);
  MakeText(e, "Text", "Played before? Enter the e-mail address of your profile to get it back.", Anchor::Top,
           {780, 150}, {0, -170}, TextStyle{42, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  sign->TxtEmail = MakeFormField(e, "TxtEmail", "you@example.com", {780, 120}, {0, -360},
                                 static_cast<int>(EmailValidator::kMaxEmailLength));
  sign->btnSkip = MakeButton(e, "btnSkip", Anchor::Bottom, {360, 140}, {-195, 70}, LabelStyle("Skip", "", Palette::Sky));
  sign->btnOkay = MakeButton(e, "btnOkay", Anchor::Bottom, {360, 140}, {195, 70},
                             LabelStyle("Sign in", "check", Palette::Good));
  email->SetActive(false);
  sign->EmailPanel = email;

  Panel note = MakePanel(&root->transform(), "NotificationPanel", {860, 700});
  Transform* n = &note.card->transform();
  Heading(n, "Not signed in", 690);
  MakeText(n, "Text",
           "No profile of this device uses that e-mail address. You are playing on this device's own profile. "
           "Sign in to try another address.",
           Anchor::Center, {760, 320}, {0, 40}, TextStyle{40, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  Button* ok = MakeButton(n, "Ok", Anchor::Bottom, {360, 140}, {-195, 60}, LabelStyle("OK", "check", Palette::Good));
  Button* retry = MakeButton(n, "SignIn", Anchor::Bottom, {360, 140}, {195, 60}, LabelStyle("Sign in", "", Palette::Sky));
  BindHandler(retry, sign, "ShowEmailPanel");
  Ref<GameObject> noteRef(note.root);
  auto hide = [noteRef] {
    if (GameObject* go = noteRef.get()) go->SetActive(false);
  };
  BindClick(ok, hide, sign);
  CloseOnBack(note.root, hide, sign);
  sign->NotificationPanel = note.root;
  return sign;
}
