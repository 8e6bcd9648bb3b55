#pragma once
// The back press: Esc on the desktop, the back key on Android, a script's `key` of either.
// Each press goes to the topmost open panel that says how it closes, in the order the interface
// is drawn (the hit test's order); when none is open, to the screen's back action. Installed with
// the interface (Ui::Install), after the frame's pointer input.
#include <string>

#include "platform/core/event.h"
#include "platform/core/object.h"

// On a panel's root. While the panel is open (active in the hierarchy), a back press runs onBack:
// bind the handler its close button runs. With no listener the press is taken and nothing happens,
// for a panel that cannot be left (a loading panel).
class BackClosesPanel : public Behaviour {
 public:
  Event onBack;
};

// On a screen's object: what a back press does while no panel is open.
class ScreenBackAction : public Behaviour {
 public:
  Event onBack;
};

namespace BackPress {
// Offers one press. False when no panel is open and the screen has no back action.
bool Dispatch();
// The panel a press would close now, or nullptr.
BackClosesPanel* TopmostPanel();
// The screen open before the current one; empty on the run's first screen.
const std::string& previousScreen();

// Kept by the interface's engine system.
void ScreenLoaded(const std::string& name);
void Reset();
}  // namespace BackPress
