#pragma once
// Small helpers for screen builders: placement, images, texts, buttons with a label or an icon,
// and modal panels. Sprites come from "ui/<name>"; a missing picture falls back to a plain
// coloured rectangle, so a screen never depends on its art being present.
#include <functional>
#include <string>

#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"
#include "platform/ui/ui.h"

class Color_Setup;

namespace UiKit {

// The game's colours.
namespace Palette {
inline constexpr Color Ink = Color::Hex(0x2b2d42);
inline constexpr Color Paper = Color::Hex(0xfdf6ec);
inline constexpr Color Accent = Color::Hex(0xff7a59);
inline constexpr Color Good = Color::Hex(0x3fb984);
inline constexpr Color Warn = Color::Hex(0xf4b942);
inline constexpr Color Bad = Color::Hex(0xe5484d);
inline constexpr Color Sky = Color::Hex(0x4d9de0);
inline constexpr Color Dim = Color(0.05f, 0.06f, 0.12f, 0.72f);
inline constexpr Color White = Color::White();
inline constexpr Color Clear = Color::Clear();
// The menus' top bar and the pills on it.
inline constexpr Color Bar = Color(0.08f, 0.09f, 0.16f, 0.55f);
inline constexpr Color Pill = Color(0.05f, 0.06f, 0.12f, 0.45f);
}  // namespace Palette

// Height of the menus' top bar, in reference pixels.
inline constexpr float kTopBarHeight = 170;
// The least room between a button's label and the button's sides, in reference pixels.
inline constexpr float kLabelPad = 32;

// Anchors (x, y from the bottom-left of the parent, 0..1).
namespace Anchor {
inline constexpr Vector2 Center{0.5f, 0.5f};
inline constexpr Vector2 Top{0.5f, 1.f};
inline constexpr Vector2 Bottom{0.5f, 0.f};
inline constexpr Vector2 Left{0.f, 0.5f};
inline constexpr Vector2 Right{1.f, 0.5f};
inline constexpr Vector2 TopLeft{0.f, 1.f};
inline constexpr Vector2 TopRight{1.f, 1.f};
inline constexpr Vector2 BottomLeft{0.f, 0.f};
inline constexpr Vector2 BottomRight{1.f, 0.f};
}  // namespace Anchor

// "ui/<name>", or nullptr without an error line when the picture is not there.
SpritePtr UiSprite(const std::string& name);
// Any resource picture ("themes/bg_0", "avatars/avatar_3"), or nullptr when it is not there.
SpritePtr OptionalSprite(const std::string& path);

// The start every themed screen shares: its camera, its root canvas named after it (portrait,
// matched on width) and the theme's full-screen background, recoloured by the Color_Setup on the
// root that comes back with it.
struct ThemedCanvas {
  GameObject* root;
  Color_Setup* theme;
};
ThemedCanvas MakeThemedCanvas(const std::string& screenName);

// An interface element (rect transform) under parent, filling it.
GameObject* Node(Transform* parent, const std::string& name);
GameObject* Node(GameObject* parent, const std::string& name);
// Fixed size at an anchor of the parent (the pivot is the anchor), offset from it.
GameObject* Place(GameObject* go, Vector2 anchor, Vector2 size, Vector2 offset = {});
// Fills the parent with margins (left, bottom, right, top).
GameObject* Stretch(GameObject* go, float left = 0, float bottom = 0, float right = 0, float top = 0);

// Adds an image drawn with "ui/<sprite>" (sliced when the picture has borders), tinted by `tint`;
// without the picture it is a rectangle of `fallback`. Takes no hits unless `raycast`.
Image* AddImage(GameObject* go, const std::string& sprite, Color tint = Palette::White,
                Color fallback = Palette::Paper, bool raycast = false);
// The same with a picture already loaded (nullptr draws `fallback`).
Image* AddImage(GameObject* go, const SpritePtr& sprite, Color tint, Color fallback, bool raycast = false);
// A child element with an image, placed.
GameObject* MakeImage(Transform* parent, const std::string& name, const std::string& sprite, Vector2 anchor,
                      Vector2 size, Vector2 offset = {}, Color tint = Palette::White, Color fallback = Palette::Paper);

struct TextStyle {
  int fontSize = 44;
  Color color = Palette::Ink;
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bestFit = true;
};
// White text for dark bars and buttons.
inline TextStyle Light(int size, bool bold = true) {
  return TextStyle{size, Palette::White, bold, TextAnchor::MiddleCenter, true};
}
Text* AddText(GameObject* go, const std::string& text, const TextStyle& style = {});
// A child element with a text, placed.
Text* MakeText(Transform* parent, const std::string& name, const std::string& text, Vector2 anchor, Vector2 size,
               Vector2 offset = {}, const TextStyle& style = {});

struct ButtonStyle {
  std::string sprite = "button";   // background picture under ui/
  Color tint = Palette::Accent;    // background colour (the theme may recolour it)
  std::string icon;                // optional icon picture under ui/, drawn left of the label or centred
  std::string label;               // optional label
  TextStyle text{46, Palette::White, true, TextAnchor::MiddleCenter, true};
  float iconSize = 0;              // 0: 70% of the button's height
};
// A button under parent named `name`, placed; its background image is the button's target.
Button* MakeButton(Transform* parent, const std::string& name, Vector2 anchor, Vector2 size, Vector2 offset,
                   const ButtonStyle& style);
// Clicking runs the target's named handler.
void BindHandler(Button* button, Behaviour* target, const std::string& handler);
// Clicking runs fn while owner lives.
void BindClick(Button* button, std::function<void()> fn, Object* owner = nullptr);
// The background image of a button made by MakeButton.
Image* ButtonImage(Button* button);

// A modal panel: a full-screen dimmed blocker (catches every tap) named `name`, holding a card
// (child "Card") of the given size with an optional title. Starts hidden.
struct Panel {
  GameObject* root = nullptr;
  GameObject* card = nullptr;
  Text* title = nullptr;
};
Panel MakePanel(Transform* parent, const std::string& name, Vector2 cardSize, const std::string& title = "",
                Vector2 cardOffset = {});

// The back press (Esc, Android's back key) while the panel is open: the handler its close button
// runs, so both do the same.
void CloseOnBack(GameObject* panel, Behaviour* target, const std::string& handler);
void CloseOnBack(GameObject* panel, std::function<void()> fn, Object* owner = nullptr);
// A panel that cannot be left: it takes the back press and nothing happens.
void KeepOnBack(GameObject* panel);
// The back press on the screen while no panel is open.
void BackOnScreen(GameObject* screen, Behaviour* target, const std::string& handler);
void BackOnScreen(GameObject* screen, std::function<void()> fn, Object* owner = nullptr);

// Button styles used across screens: an icon on a round button, a label with an optional icon.
ButtonStyle IconStyle(const std::string& icon, Color tint = Palette::Accent, const std::string& sprite = "circle");
ButtonStyle LabelStyle(const std::string& label, const std::string& icon = "", Color tint = Palette::Accent);

// "ui/<name>", or a small plain picture of `fallback` when it is not there: looks that a screen
// tells apart by their picture stay distinct without art.
SpritePtr SpriteOrSolid(const std::string& name, Color fallback);

}  // namespace UiKit
