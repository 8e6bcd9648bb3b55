#include "scenes/ui_kit.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "platform/core/screen.h"
#include "platform/resources/resources.h"
#include "platform/ui/back_press.h"
#include "state/color_setup.h"

namespace UiKit {

SpritePtr OptionalSprite(const std::string& path) {
  // Remember misses too: a screen asks for the same missing picture many times.
  static std::unordered_map<std::string, bool> present;
  std::string key = Resources::root() + "|" + path;
  auto it = present.find(key);
  if (it == present.end()) {
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::path base = fs::path(Resources::root()) / path;
    bool there = fs::is_regular_file(base.string() + ".png", ec) || fs::is_regular_file(base.string() + ".jpg", ec);
    it = present.emplace(key, there).first;
  }
  return it->second ? Resources::LoadSprite(path) : nullptr;
}

SpritePtr UiSprite(const std::string& name) { return name.empty() ? nullptr : OptionalSprite("ui/" + name); }

GameObject* Node(Transform* parent, const std::string& name) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().Stretch();
  return go;
}

GameObject* Node(GameObject* parent, const std::string& name) {
  return Node(parent ? &parent->transform() : nullptr, name);
}

GameObject* Place(GameObject* go, Vector2 anchor, Vector2 size, Vector2 offset) {
  go->transform().Place(anchor, size, offset);
  return go;
}

GameObject* Stretch(GameObject* go, float left, float bottom, float right, float top) {
  go->transform().Stretch(left, bottom, right, top);
  return go;
}

Image* AddImage(GameObject* go, const SpritePtr& sprite, Color tint, Color fallback, bool raycast) {
  auto* img = go->AddComponent<Image>();
  img->sprite = sprite;
  img->color = sprite ? tint : fallback;
  img->type = sprite && sprite->hasBorder() ? Image::Type::Sliced : Image::Type::Simple;
  img->preserveAspect = sprite && !sprite->hasBorder();
  img->raycastTarget = raycast;
  return img;
}

Image* AddImage(GameObject* go, const std::string& sprite, Color tint, Color fallback, bool raycast) {
  return AddImage(go, UiSprite(sprite), tint, fallback, raycast);
}

GameObject* MakeImage(Transform* parent, const std::string& name, const std::string& sprite, Vector2 anchor,
                      Vector2 size, Vector2 offset, Color tint, Color fallback) {
  GameObject* go = Place(GameObject::Create(name, parent), anchor, size, offset);
  AddImage(go, sprite, tint, fallback);
  return go;
}

Text* AddText(GameObject* go, const std::string& text, const TextStyle& style) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = style.fontSize;
  t->color = style.color;
  t->bold = style.bold;
  t->alignment = style.alignment;
  t->bestFit = style.bestFit;
  t->minSize = std::min(style.fontSize, 18);
  // A text on a button is a label: smaller before it breaks into lines, but not much smaller.
  if (go->GetComponentInParent<Button>()) {
    t->bestFit = true;
    t->oneLineFirst = true;
    t->minSize = std::min(style.fontSize, std::max(18, style.fontSize * 3 / 5));
  }
  return t;
}

Text* MakeText(Transform* parent, const std::string& name, const std::string& text, Vector2 anchor, Vector2 size,
               Vector2 offset, const TextStyle& style) {
  GameObject* go = Place(GameObject::Create(name, parent), anchor, size, offset);
  return AddText(go, text, style);
}

Button* MakeButton(Transform* parent, const std::string& name, Vector2 anchor, Vector2 size, Vector2 offset,
                   const ButtonStyle& style) {
  GameObject* go = Place(GameObject::Create(name, parent), anchor, size, offset);
  Image* bg = AddImage(go, style.sprite, style.tint, style.tint, true);
  bg->preserveAspect = false;
  auto* button = go->AddComponent<Button>();
  button->targetGraphic = bg;
  float iconSize = style.iconSize > 0 ? style.iconSize : size.y * 0.7f;
  bool hasLabel = !style.label.empty();
  if (!style.icon.empty()) {
    Vector2 at = hasLabel ? Vector2{size.y * 0.5f + 8, 0} : Vector2{};
    GameObject* icon = Place(GameObject::Create("Icon", &go->transform()), hasLabel ? Anchor::Left : Anchor::Center,
                             {iconSize, iconSize}, at);
    icon->transform().SetPivot({0.5f, 0.5f});
    AddImage(icon, style.icon, Palette::White, Color(1, 1, 1, 0.85f));
  }
  if (hasLabel) {
    // Clear of the rounded ends, so a long label never touches the button's edge.
    float pad = std::max(kLabelPad, size.y * 0.3f);
    float left = style.icon.empty() ? pad : size.y * 0.5f + iconSize * 0.5f + 16;
    GameObject* label = Stretch(GameObject::Create("Label", &go->transform()), left, 8, pad, 8);
    AddText(label, style.label, style.text);
  }
  return button;
}

void BindHandler(Button* button, Behaviour* target, const std::string& handler) {
  button->onClick.AddListener([target, handler] { target->CallHandler(handler); }, target);
}

void BindClick(Button* button, std::function<void()> fn, Object* owner) {
  button->onClick.AddListener(std::move(fn), owner);
}

Image* ButtonImage(Button* button) { return button ? button->GetComponent<Image>() : nullptr; }

Panel MakePanel(Transform* parent, const std::string& name, Vector2 cardSize, const std::string& title,
                Vector2 cardOffset) {
  Panel p;
  p.root = Node(parent, name);
  // The dim layer takes every tap, so nothing below the panel reacts while it is open.
  AddImage(p.root, SpritePtr{}, Palette::Dim, Palette::Dim, true);
  p.card = Place(GameObject::Create("Card", &p.root->transform()), Anchor::Center, cardSize, cardOffset);
  AddImage(p.card, "panel", Palette::White, Palette::Paper, true);
  if (!title.empty()) {
    GameObject* header = Place(GameObject::Create("Header", &p.card->transform()), Anchor::Top,
                               {cardSize.x * 0.8f, 130}, {0, 40});
    header->transform().SetPivot({0.5f, 1.f});
    AddImage(header, "panel_header", Palette::Accent, Palette::Accent);
    p.title = MakeText(&header->transform(), "Title", title, Anchor::Center, {cardSize.x * 0.75f, 110}, {},
                       TextStyle{58, Palette::White, true, TextAnchor::MiddleCenter, true});
  }
  p.root->SetActive(false);
  return p;
}

void CloseOnBack(GameObject* panel, Behaviour* target, const std::string& handler) {
  panel->AddComponent<BackClosesPanel>()->onBack.AddListener([target, handler] { target->CallHandler(handler); },
                                                             target);
}

void CloseOnBack(GameObject* panel, std::function<void()> fn, Object* owner) {
  panel->AddComponent<BackClosesPanel>()->onBack.AddListener(std::move(fn), owner);
}

void KeepOnBack(GameObject* panel) { panel->AddComponent<BackClosesPanel>(); }

void BackOnScreen(GameObject* screen, Behaviour* target, const std::string& handler) {
  screen->AddComponent<ScreenBackAction>()->onBack.AddListener([target, handler] { target->CallHandler(handler); },
                                                               target);
}

void BackOnScreen(GameObject* screen, std::function<void()> fn, Object* owner) {
  screen->AddComponent<ScreenBackAction>()->onBack.AddListener(std::move(fn), owner);
}

ButtonStyle IconStyle(const std::string& icon, Color tint, const std::string& sprite) {
  ButtonStyle s;
  s.sprite = sprite;
  s.icon = icon;
  s.tint = tint;
  return s;
}

ButtonStyle LabelStyle(const std::string& label, const std::string& icon, Color tint) {
  ButtonStyle s;
  s.label = label;
  s.icon = icon;
  s.tint = tint;
  return s;
}

SpritePtr SpriteOrSolid(const std::string& name, Color fallback) {
  if (SpritePtr s = UiSprite(name)) return s;
  ImageData img;
  img.width = img.height = 4;
  auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  for (int i = 0; i < img.width * img.height; ++i)
    for (float v : {fallback.r, fallback.g, fallback.b, fallback.a}) img.rgba.push_back(channel(v));
  return Sprite::FromImage(std::move(img), name);
}

ThemedCanvas MakeThemedCanvas(const std::string& screenName) {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->AddComponent<Camera>()->backgroundColor = Color::Hex(0x1b1f3b);
  GameObject* root = Ui::CreateCanvas(screenName, 0.f);
  GameObject* bg = Node(&root->transform(), "Background");
  Image* bgImage = AddImage(bg, OptionalSprite("themes/bg_0"), Palette::White, Color::Hex(0x2d3561));
  bgImage->preserveAspect = false;
  auto* theme = root->AddComponent<Color_Setup>();
  theme->LoadBuiltInThemes();
  theme->bgs.push_back(bgImage);
  return {root, theme};
}

}  // namespace UiKit
