#include "social/profile_screen.h"

#include "backend/firebase_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "social/country_drop_down.h"
#include "social/email_validator.h"
#include "social/player_data_manager.h"
#include "social/error_message_text.h"
#include "social/sign_controller.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace {
void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}

int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) == 0x80 ? 0 : 1;
  return n;
}

std::string CutToCodePoints(const std::string& s, int limit) {
  int n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (n++ == limit) return s.substr(0, i);
  }
  return s;
}

void LogWriteFailure(bool ok) {
  if (!ok) Log::Error("Failed to Added On database");
}

// A new install's record holds these words until the player saves; the fields show them as empty,
// with their hints, so typing never appends to them.
std::string Shown(const std::string& value, const char* placeholder) { return value == placeholder ? std::string() : value; }

int StoredScore() { return CoinsManager::Instance ? CoinsManager::Instance->GetScore() : 0; }
}  // namespace

int ProfileScreen::SelectedAvatar() { return PlayerPrefs::GetInt(PrefKeys::SelectedAvatar, 0); }
void ProfileScreen::SetSelectedAvatar(int index) { PlayerPrefs::SetInt(PrefKeys::SelectedAvatar, index); }

ProfileScreen::ProfileScreen() {
  RegisterHandler("DelaySetCountry", [this] { DelaySetCountry(); });
  RegisterHandler("_OnCLickProfilePhoto", [this] { _OnCLickProfilePhoto(); });
  RegisterHandler("CloseProfilePic", [this] { CloseProfilePic(); });
  RegisterHandler("CloseAvatSelecT", [this] { CloseAvatSelecT(); });
  RegisterHandler("DisablePopup", [this] { DisablePopup(); });
  RegisterHandler("OpenEmailSignIn", [this] { OpenEmailSignIn(); });
  RegisterHandler("UploadToFirebase", [this] { UploadToFirebase(); });
  RegisterHandler("OnClickOk", [this] { OnClickOk(); });
  RegisterHandler("OnSkip", [this] { OnSkip(); });
}

std::string ProfileScreen::Field(const InputField* field, int limit) {
  return field ? CutToCodePoints(field->text, limit) : std::string();
}

void ProfileScreen::SetMarker(InputField* field, bool shown) {
  if (!field) return;
  if (Transform* marker = field->transform().Find("RequiredField")) marker->gameObject()->SetActive(shown);
}

void ProfileScreen::OnEnable() {
  if (avatarSelect) avatarSelect->SetActive(false);
  if (PlayerLevel) PlayerLevel->text = std::to_string(PlayerPrefs::GetInt(PrefKeys::PlayerLevelupNumber, 0));
  if (MyDiamonds) MyDiamonds->text = std::to_string(PlayerPrefs::GetInt(PrefKeys::diamonds, 0));
}

void ProfileScreen::Start() {
  if (InputName) InputName->characterLimit = kNameLimit;
  if (InputEmail) InputEmail->characterLimit = kEmailLimit;
  FirebaseManager* fm = FirebaseManager::Instance();
  if (fm && fm->logIn) {
    if (InputName) InputName->SetTextWithoutNotify(Shown(fm->_UserData.Name, "Name"));
    if (InputEmail) InputEmail->SetTextWithoutNotify(Shown(fm->_UserData.Email, "Email"));
    if (InputCountry) InputCountry->SelectCountry(fm->_UserData.Country);
    setAvatar();
  }
  // Offline too the panel shows the avatar every screen shows.
  if (myAvatar)
    if (Sound_Manager* s = Sound_Manager::instance.get(); s && s->avatar) myAvatar->sprite = s->avatar;
  SelectAndAssignCountry();
}

void ProfileScreen::SelectAndAssignCountry() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (PlayerPrefs::GetInt(PrefKeys::COUNTRY_SELECT_FIRST, 0) != 0 && fm && !fm->_UserData.Country.empty()) {
    Invoke("DelaySetCountry", 0.1f);
    return;
  }
  Ref<ProfileScreen> self(this);
  EmailValidator::ValidateCountryAsync([self](const std::string& country) {
    Log::Info("Country is " + country);
    if (ProfileScreen* p = self.get(); p && p->InputCountry) p->InputCountry->SelectCountry(country);
    PlayerPrefs::SetInt(PrefKeys::COUNTRY_SELECT_FIRST, 1);
  });
}

void ProfileScreen::DelaySetCountry() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (fm && InputCountry) InputCountry->SelectCountry(fm->_UserData.Country);
}

void ProfileScreen::_OnCLickProfilePhoto() {
  if (avatarSelect) avatarSelect->SetActive(true);
  SelectAvatarCategory(currentSelectedAvatars);
}

void ProfileScreen::CloseProfilePic() {
  if (avatarSelect) avatarSelect->SetActive(false);
}

void ProfileScreen::CloseAvatSelecT() { CloseProfilePic(); }

void ProfileScreen::DisablePopup() {
  if (panel) panel->SetActive(false);
}

void ProfileScreen::OpenEmailSignIn() {
  DisablePopup();
  if (SignController* sign = SignController::instance.get()) sign->ShowEmailPanel();
}

void ProfileScreen::SelectAvatarCategory(const std::string& category) {
  currentSelectedAvatars = category;
  for (auto& [name, grid] : avatarCategories)
    if (grid) grid->SetActive(name == category);
}

void ProfileScreen::SelectAvatr(GameObject* obj) {
  Click();
  Sound_Manager* s = Sound_Manager::instance.get();
  if (!obj || !s) return;
  int index = -1;
  try {
    size_t used = 0;
    index = std::stoi(obj->name(), &used);
    if (used != obj->name().size()) index = -1;
  } catch (const std::exception&) {
    index = -1;
  }
  // A button that names no built-in avatar chooses nothing.
  if (index < 0 || index >= static_cast<int>(s->avatars.size())) {
    Log::Warning("No built-in avatar " + obj->name());
    return;
  }
  SetSelectedAvatar(index);
  s->avatar = s->avatars[index];
  RefreshOpenScreen();
  if (myAvatar) myAvatar->sprite = s->avatars[index];
  // Quick changes upload only the last choice.
  CancelInvoke("UploadToFirebase");
  Invoke("UploadToFirebase", 1.0f);
  if (avatarSelect) avatarSelect->SetActive(false);
}

ImageData ProfileScreen::NewTexture2D(const SpritePtr& IMG_Sprite) { return FirebaseManager::NewTexture2D(IMG_Sprite); }

void ProfileScreen::UploadToFirebase() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm) return;
  Sound_Manager* s = Sound_Manager::instance.get();
  SpritePtr current = s ? s->avatar : nullptr;
  ImageData picture = NewTexture2D(current);
  fm->UploadTextureToFirebase(current ? &picture : nullptr);
  setAvatar();
}

void ProfileScreen::setAvatar() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm) return;
  if (!fm->downloadedTexture) {
    fm->SetAvatar();
  } else {
    Log::Info("Avatar Is -1. Means RealTime Image Loaded");
    if (Sound_Manager* s = Sound_Manager::instance.get()) s->avatar = fm->downloadedTexture;
  }
  RefreshOpenScreen();
}

void ProfileScreen::RefreshOpenScreen() {
  // The open screen's controller shows the avatar again, by the handler each one has.
  struct Refresh {
    const char* screen;
    const char* type;
    const char* handler;
  };
  static const Refresh table[] = {{"MainMenu", "Mainmenu", "SetAvatar"},
                                  {"LevelSelection", "Select_Level", "ChangeAvatar"},
                                  {"CategorySelection", "CategorySelection", "ChangeAvatar"}};
  Scene& scene = SceneManager::GetActiveScene();
  for (const auto& r : table) {
    if (scene.name() != r.screen) continue;
    for (GameObject* root : scene.GetRootGameObjects())
      for (Behaviour* b : root->GetComponentsInChildren<Behaviour>(true))
        if (b->typeName() == r.type && b->HasHandler(r.handler)) {
          b->CallHandler(r.handler);
          return;
        }
  }
}

void ProfileScreen::OnClickOk() {
  Time::SetTimeScale(1);
  SetMarker(InputName, false);
  SetMarker(InputEmail, false);
  const std::string name = Field(InputName, kNameLimit);
  const std::string email = Field(InputEmail, kEmailLimit);
  int failures = 0;
  if (name.empty() || CodePoints(name) < 3 || name == "Name") {
    SetMarker(InputName, true);
    ++failures;
  }
  if (email.empty() || CodePoints(email) < 6 || email == "Email") {
    SetMarker(InputEmail, true);
    ++failures;
  }
  const std::string country = InputCountry ? InputCountry->GetCurrentCountry() : std::string("United States");
  if (country.empty() || CodePoints(country) < 3) ++failures;
  if (failures > 0) return;
  if (!EmailValidator::IsValidEmail(email)) {
    if (ErrorMessageEmail) ErrorMessageEmail->ShowErrorMessage();
    Log::Info("Invalid Email");
    return;
  }
  // The check answers on a later frame; the save uses the values of this press.
  Ref<ProfileScreen> self(this);
  ValidateName(name, [self, name, email] {
    ProfileScreen* p = self.get();
    if (!p) return;
    if (!p->nameValidated) {
      if (p->ErrorMessageName) p->ErrorMessageName->ShowErrorMessage();
      Log::Info("Duplicate Name or Error");
      return;
    }
    p->SaveRecord(email, name);
  });
}

void ProfileScreen::SaveRecord(const std::string& email, const std::string& name) {
  SignController::SetSignInEmail(email);
  Click();
  PlayerDataManager::MyName(name);
  Invoke("DisablePopup", 0.5f);
  const std::string country = InputCountry ? InputCountry->GetCurrentCountry() : std::string("United States");
  // Stored before the record update, so the update sees a signed-in address.
  if (FirebaseManager* fm = FirebaseManager::Instance())
    fm->UpdateFireBaseUser(email, "", name, country, SelectedAvatar(), StoredScore(), LogWriteFailure);
  CancelInvoke("UploadToFirebase");
  Invoke("UploadToFirebase", 1.0f);
}

void ProfileScreen::OnSkip() {
  if (InputName && InputName->text.empty()) InputName->SetTextWithoutNotify("Name");
  const std::string name = Field(InputName, kNameLimit);
  const std::string email = Field(InputEmail, kEmailLimit);
  PlayerDataManager::MyName(name);
  Invoke("DisablePopup", 0.5f);
  const std::string country = InputCountry ? InputCountry->GetCurrentCountry() : std::string("United States");
  // Here the address is stored only afterwards: the update still sees the one stored before.
  if (FirebaseManager* fm = FirebaseManager::Instance())
    fm->UpdateFireBaseUser(email, "", name, country, SelectedAvatar(), StoredScore(), LogWriteFailure);
  SignController::SetSignInEmail(email);
}

void ProfileScreen::ValidateName(const std::string& name, std::function<void()> done) {
  saving_ = true;
  FirebaseManager* fm = FirebaseManager::Instance();
  Ref<ProfileScreen> self(this);
  auto verdict = [self, done](bool ok) {
    if (ProfileScreen* p = self.get()) {
      p->nameValidated = ok;
      p->saving_ = false;
    }
    if (done) done();
  };
  if (!fm) {
    verdict(false);
    return;
  }
  fm->ValidateName(name, verdict);
}
