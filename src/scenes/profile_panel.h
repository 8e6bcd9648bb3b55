#pragma once
// The profile panel, shared by the screens that open it (main menu, category selection, level
// grid): form, avatar chooser by category, own photo and the typed-path fallback of the pick.
#include <string>

#include "platform/core/math_types.h"

class InputField;
class ProfileScreen;
class Transform;

// A hidden panel named `name` under parent; its ProfileScreen's `panel` is the panel's root.
ProfileScreen* MakeProfilePanel(Transform* parent, const std::string& name);

// A text field of the game's forms: background, text, placeholder, caret and a hidden
// "RequiredField" marker, capped at `limit` characters.
InputField* MakeFormField(Transform* parent, const std::string& name, const std::string& placeholder, Vector2 size,
                          Vector2 offset, int limit);
