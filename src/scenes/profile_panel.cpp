/*
 * Builds the profile panel as a tree of UI objects and wires it to two components on the panel's
 * root, ProfileScreen and GalleryImage. MakeProfilePanel adds both components first, because the
 * buttons bind to them and the form's widgets are stored in their fields as they are made. It then
 * passes the pair to BuildAvatarChooser and BuildPathPanel, which hang their own panels under the
 * same root. Clicks are only routed here: they go to handlers of the two components, or straight
 * to GalleryPicker for a typed path.
 */
#include "scenes/profile_panel.h"

#include "platform/gallery/gallery_picker.h"
#include "platform/resources/resources.h"
#include "platform/ui/ui.h"
#include "scenes/ui_kit.h"
#include "social/country_drop_down.h"
#include "social/error_message_text.h"
#include "social/gallery_image.h"
#include "social/profile_screen.h"
#include "state/sound_manager.h"

using namespace UiKit;

namespace {

// Each grid is laid out as two rows of four, and this count also sets where the next category's
// numbers start: 0 to 7 for the first, 8 to 15 for the second. Changing it renumbers the second
// category's avatars.
constexpr int kAvatarsPerCategory = 8;
// The order decides which avatar numbers a category gets and which grid is shown first. The
// strings serve as tab caption, grid name and key in avatarCategories alike.
const char* const kCategories[] = {"Anime", "Lifestyle"};

TextStyle Label(int size = 40) { return TextStyle{size, Palette::Ink, true, TextAnchor::MiddleLeft, true}; }

// Looks in Sound_Manager's list first and falls back to a sprite resource when there is no manager
// or the list is too short: with 8 entries, index 9 loads "avatars/avatar_9". The result can be
// null, so callers test it.
SpritePtr BuiltInAvatar(int index) {
  if (Sound_Manager* s = Sound_Manager::instance.get(); s && index < static_cast<int>(s->avatars.size()))
    return s->avatars[index];
  return OptionalSprite("avatars/avatar_" + std::to_string(index));
}

// A rounded pill with an icon, a caption and a number.
Text* StatPill(Transform* parent, const std::string& name, const std::string& icon, const std::string& caption,
               Vector2 offset, Color iconTint) {
  GameObject* pill = Place(GameObject::Create(name, parent), Anchor::Top, {380, 100}, offset);
  AddImage(pill, "button_pill", Color::Hex(0xece6dc), Color::Hex(0xece6dc));
  MakeImage(&pill->transform(), "Icon", icon, Anchor::Left, {70, 70}, {16, 0}, Palette::White, iconTint);
  MakeText(&pill->transform(), "Caption", caption, Anchor::Left, {170, 70}, {100, 0},
           TextStyle{36, Palette::Ink, false, TextAnchor::MiddleLeft, true});
  // Only the number's text is returned, since it is the one part that changes later; it reads "0"
  // until the profile writes to it.
  return MakeText(&pill->transform(), "Value", "0", Anchor::Right, {110, 70}, {-20, 0},
                  TextStyle{44, Palette::Ink, true, TextAnchor::MiddleRight, true});
}

// The component sits on the holder and the message in a child, so switching errorText off hides
// the words while the component's own object stays active.
ErrorMessageText* ErrorLine(Transform* parent, const std::string& name, const std::string& message, Vector2 offset) {
  GameObject* holder = Place(GameObject::Create(name, parent), Anchor::Top, {800, 60}, offset);
  auto* line = holder->AddComponent<ErrorMessageText>();
  line->errorText = MakeText(&holder->transform(), "errorText", message, Anchor::Center, {800, 60}, {},
                             TextStyle{34, Palette::Bad, true, TextAnchor::MiddleLeft, true})
                        ->gameObject();
  return line;
}

void BuildAvatarChooser(ProfileScreen* profile, GalleryImage* gallery, Transform* panelRoot) {
  Panel chooser = MakePanel(panelRoot, "avatarSelect", {940, 1300}, "Choose an avatar");
  Transform* c = &chooser.card->transform();
  // The click lambdas outlive this function, so they hold a Ref and test it on each click instead
  // of keeping the raw pointer.
  Ref<ProfileScreen> self(profile);
  // Category tabs over a grid of each category's avatars.
  for (int t = 0; t < 2; ++t) {
    const std::string category = kCategories[t];
    Button* tab = MakeButton(c, category + "Tab", Anchor::Top, {380, 110}, {t == 0 ? -200.f : 200.f, -180},
                             LabelStyle(category, "", t == 0 ? Palette::Accent : Palette::Sky));
    BindClick(tab, [self, category] {
      if (ProfileScreen* p = self.get()) p->SelectAvatarCategory(category);
    }, profile);
    GameObject* grid = Place(GameObject::Create(category, c), Anchor::Top, {880, 460}, {0, -330});
    for (int i = 0; i < kAvatarsPerCategory; ++i) {
      // For example, t = 1 and i = 5 give index 13, placed at x = -330 + 1 * 220 = -110 and y = -1
      // * 230 = -230. The integer division i / 4 picks the row.
      const int index = t * kAvatarsPerCategory + i;
      const float x = -330.f + (i % 4) * 220.f, y = -(i / 4) * 230.f;
      ButtonStyle look;
      look.sprite = "circle";
      look.tint = Palette::White;
      Button* b = MakeButton(&grid->transform(), std::to_string(index), Anchor::Top, {200, 200}, {x, y}, look);
      Image* face = MakeImage(&b->transform(), "Avatar", "", Anchor::Center, {184, 184}, {}, Palette::White,
                              Palette::Sky)->GetComponent<Image>();
      // Without a picture the face stays a plain sky-coloured disc. With one, the colour goes to
      // white so that the picture is not tinted.
      if (SpritePtr picture = BuiltInAvatar(index)) {
        face->sprite = picture;
        face->color = Palette::White;
      }
      // SelectAvatr receives the button object alone: its name is the avatar's index and its
      // "Avatar" child carries the picture, so both must stay as they are.
      Ref<GameObject> button(b->gameObject());
      BindClick(b, [self, button] {
        if (ProfileScreen* p = self.get()) p->SelectAvatr(button.get());
      }, profile);
    }
    // The key must equal the string the tab's lambda passes to SelectAvatarCategory.
    profile->avatarCategories[category] = grid;
    // Both grids occupy the same place on the card, so just one may be active at a time; the first
    // matches the tab drawn in the accent colour.
    grid->SetActive(t == 0);
  }
  // The own photo: its picture and the pick.
  MakeText(c, "OwnPhotoLabel", "Or use a photo of your own", Anchor::Top, {800, 70}, {0, -800},
           TextStyle{42, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  GameObject* ring = MakeImage(c, "OwnPhoto", "ring", Anchor::Top, {230, 230}, {-200, -890}, Palette::Accent,
                               Palette::Accent);
  // 200 inside a ring of 230 leaves a rim of 15 on each side.
  GameObject* photo = MakeImage(&ring->transform(), "imageDisplay2", "profile", Anchor::Center, {200, 200}, {},
                                Palette::White, Palette::Sky);
  gallery->imageDisplay2 = photo->GetComponent<Image>();
  gallery->imageDisplay2->circle = true;
  ButtonStyle pickLook = LabelStyle("Pick photo", "profile", Palette::Good);
  pickLook.text.fontSize = 40;
  Button* pick = MakeButton(c, "PickImage", Anchor::Top, {440, 130}, {180, -940}, pickLook);
  BindHandler(pick, gallery, "PickImage");
  MakeText(c, "DropHint", "A picture file dropped onto the window works too.", Anchor::Top, {820, 60}, {0, -1150},
           TextStyle{34, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  // The positive offset pushes the button out past the card's corner. Handlers are bound by
  // string, so the unusual spelling has to match the one ProfileScreen uses.
  Button* close = MakeButton(c, "CloseAvatSelecT", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  BindHandler(close, profile, "CloseAvatSelecT");
  CloseOnBack(chooser.root, profile, "CloseAvatSelecT");
  profile->avatarSelect = chooser.root;
}

// The last resort of the pick: no file chooser on this desktop, so the player types a path.
void BuildPathPanel(GalleryImage* gallery, Transform* panelRoot) {
  Panel p = MakePanel(panelRoot, "PathPanel", {920, 760}, "Pick a photo");
  Transform* c = &p.card->transform();
  MakeText(c, "Text", "Type the path of a PNG or JPEG file, or drop the file onto the window.", Anchor::Top, {800, 140},
           {0, -180}, TextStyle{40, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  InputField* path = MakeFormField(c, "PathField", "/home/you/Pictures/me.png", {820, 120}, {0, -350}, 4096);
  Button* use = MakeButton(c, "UsePath", Anchor::Bottom, {360, 130}, {190, 60}, LabelStyle("Use it", "check", Palette::Good));
  // The field is read at the moment of the click, and its text goes to the picker exactly as
  // typed.
  BindClick(use, [path] { GalleryPicker::Answer(path->text); }, path);
  Button* cancel = MakeButton(c, "CancelPick", Anchor::Bottom, {360, 130}, {-190, 60}, LabelStyle("Cancel", "", Palette::Sky));
  BindClick(cancel, [] { GalleryPicker::Cancel(); });
  // Back makes the same call as the Cancel button, so a pick given up either way is reported to
  // the picker.
  CloseOnBack(p.root, [] { GalleryPicker::Cancel(); });
  gallery->pathPanel = p.root;
}

}  // namespace

InputField* MakeFormField(Transform* parent, const std::string& name, const std::string& placeholder, Vector2 size,
                          Vector2 offset, int limit) {
  GameObject* box = Place(GameObject::Create(name, parent), Anchor::Top, size, offset);
  Image* bg = AddImage(box, SpritePtr{}, Color::Hex(0xece6dc), Color::Hex(0xece6dc), true);
  auto* in = box->AddComponent<InputField>();
  in->targetGraphic = bg;
  in->characterLimit = limit;
  // The wide inset of 190 keeps typed text away from the right end, where the "Required" marker
  // sits.
  GameObject* text = Stretch(GameObject::Create("Text", box), 30, 10, 190, 10);
  in->textComponent = AddText(text, "", TextStyle{44, Palette::Ink, false, TextAnchor::MiddleLeft, true});
  // Same insets as the text, so the hint stands exactly where typing will appear; its lower alpha
  // sets it apart from real input.
  GameObject* ph = Stretch(GameObject::Create("Placeholder", box), 30, 10, 190, 10);
  in->placeholder = AddText(ph, placeholder, TextStyle{42, Color(0.17f, 0.18f, 0.26f, 0.45f), false,
                                                        TextAnchor::MiddleLeft, true});
  GameObject* caret = MakeImage(&box->transform(), "Caret", "", Anchor::Right, {6, 70}, {-24, 0}, Palette::Accent,
                                Palette::Accent);
  caret->SetActive(false);
  in->caret = caret;
  // Unlike the caret, the marker is not stored in any field of the InputField. Code that shows it
  // has to find it by name under the box, so keep the name.
  GameObject* marker = MakeText(&box->transform(), "RequiredField", "Required", Anchor::Right, {160, 60}, {-40, 0},
                                TextStyle{32, Palette::Bad, true, TextAnchor::MiddleRight, true})
                           ->gameObject();
  marker->SetActive(false);
  return in;
}

// The returned pointer is a component on the panel's root, so it is valid only as long as that
// panel exists.
ProfileScreen* MakeProfilePanel(Transform* parent, const std::string& name) {
  Panel p = MakePanel(parent, name, {960, 1660}, "Profile");
  Transform* c = &p.card->transform();
  auto* profile = p.root->AddComponent<ProfileScreen>();
  auto* gallery = p.root->AddComponent<GalleryImage>();
  profile->panel = p.root;

  // The avatar, and the player's level and diamonds beside it.
  GameObject* ring = MakeImage(c, "Ring", "ring", Anchor::Top, {300, 300}, {-220, -150}, Palette::Accent, Palette::Accent);
  GameObject* face = MakeImage(&ring->transform(), "myAvatar", "profile", Anchor::Center, {266, 266}, {},
                               Palette::White, Palette::Sky);
  profile->myAvatar = face->GetComponent<Image>();
  profile->myAvatar->circle = true;
  // Both components share this one Image: a picture set through GalleryImage's imageDisplay also
  // changes what the profile holds as myAvatar.
  gallery->imageDisplay = profile->myAvatar;
  profile->PlayerLevel = StatPill(c, "PlayerLevel", "star", "Level", {200, -170}, Palette::Warn);
  profile->MyDiamonds = StatPill(c, "MyDiamonds", "diamond", "Diamonds", {200, -300}, Palette::Sky);
  Button* change = MakeButton(c, "_OnCLickProfilePhoto", Anchor::Top, {380, 120}, {200, -440},
                              LabelStyle("Avatar", "profile", Palette::Accent));
  BindHandler(change, profile, "_OnCLickProfilePhoto");

  // The form.
  MakeText(c, "NameLabel", "Name", Anchor::Top, {800, 60}, {0, -600}, Label());
  // Name and e-mail blocks each take 260 units: label at -600, field from -670 to -790, error line
  // from -795 to -855, next label at -860. Making one part taller means moving everything below
  // it.
  profile->InputName = MakeFormField(c, "InputName", "Your player name", {800, 120}, {0, -670}, ProfileScreen::kNameLimit);
  profile->ErrorMessageName = ErrorLine(c, "ErrorMessageName", "That name is taken. Try another one.", {0, -795});
  MakeText(c, "EmailLabel", "E-mail", Anchor::Top, {800, 60}, {0, -860}, Label());
  profile->InputEmail = MakeFormField(c, "InputEmail", "you@example.com", {800, 120}, {0, -930}, ProfileScreen::kEmailLimit);
  profile->ErrorMessageEmail = ErrorLine(c, "ErrorMessageEmail", "That is not a valid e-mail address.", {0, -1055});
  MakeText(c, "CountryLabel", "Country", Anchor::Top, {800, 60}, {0, -1120}, Label());
  GameObject* dropGo = Place(GameObject::Create("InputCountry", c), Anchor::Top, {800, 110}, {0, -1190});
  Image* dropBg = AddImage(dropGo, SpritePtr{}, Color::Hex(0xece6dc), Color::Hex(0xece6dc), true);
  auto* dropdown = dropGo->AddComponent<Dropdown>();
  dropdown->targetGraphic = dropBg;
  // The inset of 90 on the right leaves room for the arrow, which takes up 20 + 60 = 80.
  dropdown->captionText = AddText(Stretch(GameObject::Create("Label", dropGo), 30, 5, 90, 5), "",
                                  TextStyle{42, Palette::Ink, false, TextAnchor::MiddleLeft, true});
  MakeText(&dropGo->transform(), "Arrow", "v", Anchor::Right, {60, 80}, {-20, 0},
           TextStyle{44, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  // The profile is given this component and not the Dropdown itself, so the form reaches the
  // chosen country through it. No options are added here.
  auto* countries = dropGo->AddComponent<CountryDropDown>();
  countries->countryDropdown = dropdown;
  profile->InputCountry = countries;

  // Played before on this device under an address: sign in by typing it.
  Button* signIn = MakeButton(c, "OpenEmailSignIn", Anchor::Top, {800, 100}, {0, -1330},
                              LabelStyle("Sign in with e-mail", "", Palette::Sky));
  BindHandler(signIn, profile, "OpenEmailSignIn");

  Button* skip = MakeButton(c, "OnSkip", Anchor::Bottom, {380, 140}, {-210, 70}, LabelStyle("Skip", "", Palette::Sky));
  BindHandler(skip, profile, "OnSkip");
  Button* save = MakeButton(c, "OnClickOk", Anchor::Bottom, {380, 140}, {210, 70},
                            LabelStyle("Save", "check", Palette::Good));
  BindHandler(save, profile, "OnClickOk");
  Button* close = MakeButton(c, "DisablePopup", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  BindHandler(close, profile, "DisablePopup");
  CloseOnBack(p.root, profile, "DisablePopup");

  // Built after the card and under the root, not inside the card: later siblings draw on top, so
  // both panels cover the form when shown.
  BuildAvatarChooser(profile, gallery, &p.root->transform());
  BuildPathPanel(gallery, &p.root->transform());
  return profile;
}
