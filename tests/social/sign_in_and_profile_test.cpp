// The sign-in step and the profile panel on the embedded backend: remembered addresses, the form,
// the name check, skip, the avatar upload debounce and an own photo.
#include <fstream>

#include "backend/backend_game_fixture.h"
#include "platform/gallery/gallery_picker.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "scenes/profile_panel.h"
#include "scenes/sign_in_screen.h"
#include "social/country_drop_down.h"
#include "social/error_message_text.h"
#include "social/gallery_image.h"
#include "social/profile_screen.h"
#include "social/sign_controller.h"

using json = nlohmann::json;

namespace backend_test {
namespace {

SpritePtr Plain(uint8_t red) {
  ImageData img;
  img.width = img.height = 32;
  img.rgba.assign(32 * 32 * 4, 255);
  for (int i = 0; i < 32 * 32; ++i) img.rgba[i * 4] = red;
  return Sprite::FromImage(std::move(img));
}

class SocialTest : public GameBackendTest {
 protected:
  void StartGame(bool withSignIn) {
    GameBackendTest::StartGame();
    Ui::Install();
    GalleryPicker::Reset();
    for (uint8_t red : {10, 20, 30}) Sound_Manager::instance->avatars.push_back(Plain(red));
    if (withSignIn) sign_ = CreateSignInScreen();
  }
  void TearDown() override {
    GalleryPicker::Reset();
    if (engine_) Ui::Uninstall();
    InputQueue::Reset();
    GameBackendTest::TearDown();
  }
  // A record for this device, written before the sign-in step of the next run looks for it.
  void StoreOwnRecord(const json& record) {
    StartGame(false);
    ASSERT_TRUE(RunUntil([&] { return manager_->initializing; }));
    Wait(Db().Child("UsersNew").Child(manager_->UniqueIdentifier).SetValue(record));
    StopGame();
  }
  bool MarkerShown(InputField* field) {
    Transform* m = field->transform().Find("RequiredField");
    return m && m->gameObject()->activeSelf();
  }
  std::string Own(const std::string& field) {
    const json v = Get("/UsersNew/" + manager_->UniqueIdentifier + "/" + field);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }
  // The logged-in player's profile panel, open.
  ProfileScreen* OpenProfile() {
    GameObject* canvas = Ui::CreateCanvas("MainMenu");
    ProfileScreen* p = MakeProfilePanel(&canvas->transform(), "Profile_Screen");
    p->panel->SetActive(true);
    Run(0.2);
    return p;
  }

  SignController* sign_ = nullptr;
};

TEST_F(SocialTest, FirstRunSkipsToTheDeviceLogIn) {
  LogCapture log;
  StartGame(true);
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "SKIPPING LOG IN"));
  EXPECT_EQ(log.Count("SKIPPING LOG IN"), 1);
  EXPECT_FALSE(sign_->NotificationPanel->activeSelf());
  EXPECT_FALSE(sign_->EmailPanel->activeSelf());
  EXPECT_EQ(SignController::SignInEmail(), "");
}

TEST_F(SocialTest, RememberedAddressSignsInByTheBackUpAddress) {
  StoreOwnRecord(json{{"Email", "ann@example.com"}, {"BackUpEmail", "ann.b@example.com"}, {"Name", "Ann"},
                      {"Country", "Canada"}, {"AvatarIndex", 2}, {"Score", 12}});
  PlayerPrefs::Open(Paths::Combine(dir_, "prefs.sqlite"));
  SignController::SetSignInEmail("ann.b@example.com");
  PlayerPrefs::Close();
  LogCapture log;
  StartGame(true);
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "User Sign Device Id " + manager_->UniqueIdentifier));
  EXPECT_EQ(log.Count("SKIPPING LOG IN"), 0);
  EXPECT_EQ(SignController::SignInEmail(), "ann.b@example.com");
  EXPECT_FALSE(sign_->NotificationPanel->activeSelf());
  EXPECT_EQ(manager_->_UserData.Name, "Ann");
}

TEST_F(SocialTest, RememberedAddressThatDoesNotMatchIsForgotten) {
  StoreOwnRecord(json{{"Email", "ann@example.com"}, {"BackUpEmail", ""}, {"Name", "Ann"}, {"Score", 3}});
  PlayerPrefs::Open(Paths::Combine(dir_, "prefs.sqlite"));
  SignController::SetSignInEmail("zed@example.com");
  PlayerPrefs::Close();
  LogCapture log;
  StartGame(true);
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  EXPECT_TRUE(sign_->NotificationPanel->activeSelf());
  EXPECT_TRUE(MarkerShown(sign_->TxtEmail));
  EXPECT_EQ(SignController::SignInEmail(), "");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "SKIPPING LOG IN"));
  // The device's own record is the one logged in.
  EXPECT_EQ(manager_->_UserData.Email, "ann@example.com");
}

TEST_F(SocialTest, AddressTypedBeforeTheBackendConnectsSignsInOnceItDoes) {
  StoreOwnRecord(json{{"Email", "ann@example.com"}, {"BackUpEmail", ""}, {"Name", "Ann"}, {"Score", 3}});
  StartGame(true);
  int ok = 0;
  FirebaseManager::OnSignInSuccess.AddListener([&] { ++ok; }, manager_);
  Run(0.1);
  sign_->EmailPanel->SetActive(true);
  sign_->TxtEmail->SetTextWithoutNotify("ann@example.com");
  sign_->btnOkay->onClick.Invoke();
  Run(0.5);
  EXPECT_FALSE(manager_->connected());
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(manager_->ResubmissionEmail, "ann@example.com");
  ASSERT_TRUE(RunUntil([&] { return ok == 1 && manager_->logIn; }));
  EXPECT_EQ(SignController::SignInEmail(), "ann@example.com");
  EXPECT_FALSE(sign_->EmailPanel->activeSelf());

  // Once the screen object is gone a late result changes nothing there.
  GameObject* root = sign_->gameObject();
  Destroy(root);
  Run(0.1);
  SignController::SetSignInEmail("");
  FirebaseManager::OnSignInFailed.Invoke();
  EXPECT_EQ(SignController::SignInEmail(), "");
}

// The e-mail panel is offered by the "Not signed in" notice and by the profile; an address typed
// there signs in.
TEST_F(SocialTest, TheNoticeAndTheProfileOfferTheEmailPanel) {
  StoreOwnRecord(json{{"Email", "ann@example.com"}, {"BackUpEmail", ""}, {"Name", "Ann"}, {"Score", 3}});
  PlayerPrefs::Open(Paths::Combine(dir_, "prefs.sqlite"));
  SignController::SetSignInEmail("zed@example.com");
  PlayerPrefs::Close();
  StartGame(true);
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  ASSERT_TRUE(sign_->NotificationPanel->activeSelf());
  auto button = [](GameObject* under, const std::string& name) -> Button* {
    std::function<Button*(Transform*)> find = [&](Transform* t) -> Button* {
      if (t->gameObject()->name() == name) return t->gameObject()->GetComponent<Button>();
      for (int i = 0; i < t->childCount(); ++i)
        if (Button* b = find(t->GetChild(i))) return b;
      return nullptr;
    };
    return find(&under->transform());
  };
  Button* signIn = button(sign_->NotificationPanel, "SignIn");
  ASSERT_TRUE(signIn);
  signIn->onClick.Invoke();
  EXPECT_FALSE(sign_->NotificationPanel->activeSelf());
  ASSERT_TRUE(sign_->EmailPanel->activeInHierarchy());
  int ok = 0;
  const auto id = FirebaseManager::OnSignInSuccess.AddListener([&] { ++ok; });
  sign_->TxtEmail->SetTextWithoutNotify("ann@example.com");
  sign_->btnOkay->onClick.Invoke();
  ASSERT_TRUE(RunUntil([&] { return ok == 1; }));
  FirebaseManager::OnSignInSuccess.RemoveListener(id);
  EXPECT_EQ(SignController::SignInEmail(), "ann@example.com");
  EXPECT_FALSE(sign_->EmailPanel->activeSelf());

  ProfileScreen* profile = OpenProfile();
  Button* fromProfile = button(profile->panel, "OpenEmailSignIn");
  ASSERT_TRUE(fromProfile && fromProfile->gameObject()->activeInHierarchy());
  fromProfile->onClick.Invoke();
  Run(0.1);
  EXPECT_FALSE(profile->panel->activeSelf());
  EXPECT_TRUE(sign_->EmailPanel->activeInHierarchy());
}

TEST_F(SocialTest, FormChecksNamesAndAddresses) {
  StartGame(false);
  ASSERT_TRUE(LogIn());
  enum Outcome { NameMarker, EmailMarker, EmailError, Saved };
  struct Case {
    std::string label, name, email;
    Outcome want;
    bool paste = false;  // typed into the focused fields, as a paste arrives
  };
  const std::string longName(100000, 'x'), longEmail(99990, 'a');
  const Case cases[] = {
      {"two letters", "ab", "ann@example.com", NameMarker},
      {"three letters", "abc", "abc@example.com", Saved},
      {"the placeholder name", "Name", "ann@example.com", NameMarker},
      {"the placeholder address", "Ann", "Email", EmailMarker},
      {"five characters", "Ann", "a@b.c", EmailMarker},
      {"six characters", "Ann", "a@b.cd", Saved},
      {"no dot after the at sign", "Ann", "ann@examplecom", EmailError},
      {"a 100000-character name", longName, "ann@example.com", Saved, true},
      {"a 100000-character address", "Ann", longEmail + "@example.com", EmailError, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log;
    SignController::SetSignInEmail("");
    Wait(Db().Child("UsersNew").Child(manager_->UniqueIdentifier).Child("Name").SetValue("Before"));
    ProfileScreen* p = OpenProfile();
    for (auto [field, text] : {std::pair{p->InputName, c.name}, std::pair{p->InputEmail, c.email}}) {
      if (!c.paste) {
        field->SetTextWithoutNotify(text);
        continue;
      }
      field->SetTextWithoutNotify("");
      field->ActivateInputField();
      InputQueue::Text(text);
      Step();
      field->DeactivateInputField();
    }
    EXPECT_LE(p->InputName->text.size(), 32u);
    EXPECT_LE(p->InputEmail->text.size(), 254u);
    p->OnClickOk();
    Run(0.1);
    RunUntil([&] { return !p->savingForTests(); });
    Run(0.7);
    EXPECT_EQ(MarkerShown(p->InputName), c.want == NameMarker);
    EXPECT_EQ(MarkerShown(p->InputEmail), c.want == EmailMarker);
    EXPECT_EQ(p->ErrorMessageEmail->errorText->activeSelf(), c.want == EmailError);
    EXPECT_EQ(log.Count("Invalid Email"), c.want == EmailError ? 1 : 0);
    if (c.want == Saved) {
      const std::string name = c.paste ? std::string(32, 'x') : c.name;
      ASSERT_TRUE(RunUntil([&] { return Own("Name") == name; }));
      EXPECT_EQ(Own("Email"), c.email);
      EXPECT_EQ(Own("BackUpEmail"), "");
      EXPECT_EQ(SignController::SignInEmail(), c.email);
      EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::My_Name, ""), name);
      EXPECT_FALSE(p->panel->activeSelf());  // closed half a second after the save
    } else {
      EXPECT_EQ(Own("Name"), "Before");
      EXPECT_EQ(SignController::SignInEmail(), "");
      EXPECT_TRUE(p->panel->activeSelf());
    }
    Destroy(p->panel->transform().parent()->gameObject());
    Run(0.1);
  }
}

TEST_F(SocialTest, TakenNameShowsTheNameErrorForTwoSeconds) {
  StartGame(false);
  ASSERT_TRUE(LogIn());
  Wait(Db().Child("UsersNew/other-device").SetValue(json{{"Name", "Brivo"}, {"Score", 4}}));
  ProfileScreen* p = OpenProfile();
  p->InputName->SetTextWithoutNotify("Brivo");
  p->InputEmail->SetTextWithoutNotify("ann@example.com");
  LogCapture log;
  p->OnClickOk();
  ASSERT_TRUE(RunUntil([&] { return log.Count("Duplicate Name or Error") == 1; }));
  EXPECT_TRUE(p->ErrorMessageName->errorText->activeSelf());
  EXPECT_FALSE(p->nameValidated);
  EXPECT_EQ(Own("Name"), "Name");
  EXPECT_EQ(SignController::SignInEmail(), "");
  Run(2.1);
  EXPECT_FALSE(p->ErrorMessageName->errorText->activeSelf());
  EXPECT_TRUE(p->panel->activeSelf());
}

TEST_F(SocialTest, SkipWithAnEmptyNameSavesTheTypedAddressUnchecked) {
  StartGame(false);
  ASSERT_TRUE(LogIn());
  ProfileScreen* p = OpenProfile();
  p->InputName->SetTextWithoutNotify("");
  p->InputEmail->SetTextWithoutNotify("not an address");
  p->OnSkip();
  ASSERT_TRUE(RunUntil([&] { return Own("Email") == "not an address"; }));
  EXPECT_EQ(Own("Name"), "Name");
  EXPECT_EQ(p->InputName->text, "Name");
  EXPECT_EQ(SignController::SignInEmail(), "not an address");
  Run(0.6);
  EXPECT_FALSE(p->panel->activeSelf());
}

TEST_F(SocialTest, ThreeAvatarsWithinASecondUploadOnlyTheLast) {
  StartGame(false);
  ASSERT_TRUE(LogIn());
  ProfileScreen* p = OpenProfile();
  p->_OnCLickProfilePhoto();
  LogCapture log;
  for (const char* index : {"1", "2", "3"}) {
    p->SelectAvatr(p->avatarSelect->transform().Find(std::string("Card/Anime/") + index)->gameObject());
    Run(0.3);
  }
  EXPECT_EQ(ProfileScreen::SelectedAvatar(), 3);
  EXPECT_EQ(Sound_Manager::instance->avatar, Sound_Manager::instance->avatars[3]);
  EXPECT_FALSE(p->avatarSelect->activeSelf());
  EXPECT_EQ(log.Count("Image Uploading Toward Firebase"), 0);
  Run(1.5);
  EXPECT_EQ(log.Count("Image Uploading Toward Firebase"), 1);
  ASSERT_TRUE(RunUntil([&] { return log.Count("Image uploaded to Firebase Storage") == 1; }));
  auto bytes = Wait(DefaultBackend::Services().StorageRoot().Child("UsersNew/" + manager_->UniqueIdentifier).GetBytes(262144));
  ASSERT_TRUE(bytes.IsSucceeded());
  EXPECT_EQ(DecodeImage(bytes.Result()).rgba, Sound_Manager::instance->avatars[3]->texture->image().rgba);
}

TEST_F(SocialTest, PickedPhotoBecomesTheAvatarAndSelectsMinusOne) {
  StartGame(false);
  ASSERT_TRUE(LogIn());
  ProfileScreen* p = OpenProfile();
  ImageData photo;
  photo.width = 900;
  photo.height = 300;
  photo.rgba.assign(900 * 300 * 4, 90);
  for (int y = 0; y < 300; ++y)
    for (int x = 300; x < 600; ++x) photo.rgba[(y * 900 + x) * 4] = 250;  // the middle third is red
  const auto png = EncodePng(photo);
  const std::string file = dir_ + "/me.png";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  std::ofstream(dir_ + "/broken.png") << "not a picture";
  auto* gallery = p->GetComponent<GalleryImage>();

  // A file that does not decode changes nothing.
  GalleryPicker::AnswerNext(dir_ + "/broken.png");
  gallery->PickImage();
  Run(0.5);
  EXPECT_EQ(ProfileScreen::SelectedAvatar(), 0);

  LogCapture log;
  GalleryPicker::AnswerNext(file);
  gallery->PickImage();
  EXPECT_TRUE(log.Has(LogLevel::Info, "Permission result: Granted"));
  ASSERT_TRUE(RunUntil([] { return ProfileScreen::SelectedAvatar() == -1; }));
  const SpritePtr avatar = Sound_Manager::instance->avatar;
  ASSERT_TRUE(avatar);
  // The centred square of the photo, scaled to fit.
  EXPECT_EQ(avatar->texture->width(), 256);
  EXPECT_EQ(avatar->texture->height(), 256);
  EXPECT_EQ(p->myAvatar->sprite->texture->image().rgba, avatar->texture->image().rgba);
  EXPECT_EQ(avatar->texture->image().rgba[0], 250);
  ASSERT_TRUE(RunUntil([&] { return log.Count("Image uploaded to Firebase Storage") == 1; }));
  auto bytes = Wait(DefaultBackend::Services().StorageRoot().Child("UsersNew/" + manager_->UniqueIdentifier).GetBytes(262144));
  ASSERT_TRUE(bytes.IsSucceeded());
  EXPECT_EQ(DecodeImage(bytes.Result()).width, 256);
  // A picture dropped onto the open profile, no pick asked for, is the photo as well.
  ProfileScreen::SetSelectedAvatar(2);
  InputQueue::DropFile(file);
  ASSERT_TRUE(RunUntil([] { return ProfileScreen::SelectedAvatar() == -1; }));
  ASSERT_TRUE(RunUntil([&] { return log.Count("Image uploaded to Firebase Storage") == 2; }));

  // The record keeps its avatar index until the next save or skip.
  EXPECT_EQ(Own("AvatarIndex"), "-1");
  p->InputName->SetTextWithoutNotify("Photo Person");
  p->InputEmail->SetTextWithoutNotify("photo@example.com");
  p->OnClickOk();
  ASSERT_TRUE(RunUntil([&] { return Own("Name") == "Photo Person"; }));
  EXPECT_EQ(Own("AvatarIndex"), "-1");
}

}  // namespace
}  // namespace backend_test
