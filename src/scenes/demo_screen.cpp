/*
 * Builds a small screen of title, counter and two buttons and connects it to one DemoController.
 * The widgets are made first, the controller then receives the two texts, and the button listeners
 * capture the controller last. Register hands Build to the SceneManager under the scene's name and
 * index.
 */
#include "scenes/demo_screen.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "scenes/demo_controller.h"

namespace {

Text* AddText(GameObject* go, const std::string& text, int size, Color color) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = TextAnchor::MiddleCenter;
  return t;
}

// Image and Button share one object, so the picture is the button's target graphic. The label is a
// child stretched over it; offset counts from the parent's centre.
Button* AddButton(Transform* parent, const std::string& name, const std::string& label, Vector2 offset,
                  Color color) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().Place({0.5f, 0.5f}, {600, 160}, offset);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  auto* button = go->AddComponent<Button>();
  button->targetGraphic = img;
  GameObject* labelGo = GameObject::Create("Text", &go->transform());
  labelGo->transform().Stretch();
  AddText(labelGo, label, 64, Color::White());
  return button;
}

}  // namespace

void DemoScreen::Register() { SceneManager::Register(kName, kBuildIndex, Build); }

void DemoScreen::Build(Scene&) {
  GameObject* canvas = Ui::CreateCanvas("Canvas", 0.5f);
  Transform* root = &canvas->transform();

  GameObject* background = GameObject::Create("Background", root);
  background->transform().Stretch();
  background->AddComponent<Image>()->color = Color::Hex(0x1d2b53);

  GameObject* panel = GameObject::Create("Panel", root);
  panel->transform().Place({0.5f, 0.5f}, {900, 1100}, {0, -80});
  panel->AddComponent<Image>()->color = Color::Hex(0x29366f);

  GameObject* titleGo = GameObject::Create("Title", root);
  titleGo->transform().Place({0.5f, 1.f}, {1000, 260}, {0, -260});
  // The pulse scales the title about its pivot, so a centred pivot makes it swell evenly to all
  // sides.
  titleGo->transform().SetPivot({0.5f, 0.5f});
  Text* title = AddText(titleGo, "Twinpix", 160, Color::Hex(0xffcd75));
  title->bold = true;

  GameObject* counterGo = GameObject::Create("CounterText", &panel->transform());
  counterGo->transform().Place({0.5f, 0.5f}, {800, 160}, {0, 300});
  // The same wording as ShowCount writes for zero, so Start changes nothing visible.
  Text* counter = AddText(counterGo, "Count: 0", 96, Color::White());

  Button* count = AddButton(&panel->transform(), "CountButton", "Count", {0, 0}, Color::Hex(0x38b764));
  Button* quit = AddButton(&panel->transform(), "QuitButton", "Quit", {0, -300}, Color::Hex(0xb13e53));

  GameObject* controllerGo = GameObject::Create("DemoController", root);
  auto* controller = controllerGo->AddComponent<DemoController>();
  controller->title = title;
  controller->counterText = counter;
  // The listener calls the method directly and does not depend on the handler names registered in
  // Awake.
  count->onClick.AddListener([controller] { controller->OnClickCount(); }, controller);
  quit->onClick.AddListener([controller] { controller->OnClickQuit(); }, controller);
}
