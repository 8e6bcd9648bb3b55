#pragma once
// The Chinese wording of the shell's screens, handed to each screen's LangChanger.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"

class LangChanger;

namespace ChineseTexts {
using Wording = std::vector<std::pair<std::string, std::string>>;  // path below the root, Chinese text

// A LangChanger on root for these texts. A path names an object with a text, or a button whose
// "Label" holds it; a path that leads nowhere is logged as an error.
LangChanger* Add(GameObject* root, const Wording& wording);

const Wording& Splash();
const Wording& MainMenu();
const Wording& CategorySelection();
const Wording& LevelSelection();
const Wording& Gameplay();
}  // namespace ChineseTexts
