#include "scenes/shell_panels.h"

namespace ShellPanels {

GameObject* BuildStore(const Context& ctx) { return MakePage(ctx, "StoreScreen", "Store"); }

}  // namespace ShellPanels
