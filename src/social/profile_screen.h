#pragma once
// The profile panel: display name, e-mail address, country and avatar (a built-in picture or an
// own photo), the player's level and diamonds. Saving checks the form, the address pattern and
// that the name is free, then writes the player record and remembers the address for sign-in.
#include <functional>
#include <map>
#include <string>

#include "platform/core/object.h"
#include "platform/media/image_codec.h"
#include "platform/media/sprite.h"

class CountryDropDown;
class ErrorMessageText;
class Image;
class InputField;
class Text;

class ProfileScreen : public Behaviour {
 public:
  // Caps of the text fields: nothing longer reaches the pattern or the backend.
  static constexpr int kNameLimit = 32;
  static constexpr int kEmailLimit = 254;

  GameObject* panel = nullptr;
  Image* myAvatar = nullptr;
  InputField* InputName = nullptr;
  InputField* InputEmail = nullptr;
  CountryDropDown* InputCountry = nullptr;
  Text* PlayerLevel = nullptr;
  Text* MyDiamonds = nullptr;
  GameObject* avatarSelect = nullptr;
  // The avatar grids of the chooser, by category tab.
  std::map<std::string, GameObject*> avatarCategories;
  std::string currentSelectedAvatars = "Anime";
  ErrorMessageText* ErrorMessageName = nullptr;
  ErrorMessageText* ErrorMessageEmail = nullptr;
  bool nameValidated = false;

  static int SelectedAvatar();
  static void SetSelectedAvatar(int index);

  ProfileScreen();
  void OnEnable() override;
  void Start() override;

  void SelectAndAssignCountry();
  void DelaySetCountry();
  void _OnCLickProfilePhoto();
  void CloseProfilePic();
  void CloseAvatSelecT();
  void DisablePopup();
  // Closes the profile for the e-mail sign-in panel.
  void OpenEmailSignIn();
  void SelectAvatarCategory(const std::string& category);
  void SelectAvatr(GameObject* obj);
  void UploadToFirebase();
  static ImageData NewTexture2D(const SpritePtr& IMG_Sprite);
  void setAvatar();
  void OnClickOk();
  void OnSkip();
  // Asks the backend whether the name is free (or already this player's); `done` runs on the
  // main thread once nameValidated holds the verdict.
  void ValidateName(const std::string& name, std::function<void()> done);

  // A save waits for the name check.
  bool savingForTests() const { return saving_; }

 private:
  // The text of a field, cut to its cap whatever put it there.
  static std::string Field(const InputField* field, int limit);
  static void SetMarker(InputField* field, bool shown);
  void RefreshOpenScreen();
  void SaveRecord(const std::string& email, const std::string& name);
  bool saving_ = false;
};
