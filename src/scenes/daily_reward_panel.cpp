#include "scenes/shell_panels.h"

namespace ShellPanels {

void BuildDailyReward(const Context&) {}

}  // namespace ShellPanels
