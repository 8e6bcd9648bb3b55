#pragma once
// The layout rule for tablets and wide foldables: such screens are matched on width and height
// together instead of on width alone, so the portrait layouts are not stretched sideways.
#include <string>

class Behaviour;

namespace TabletLayout {
// Models that get the tablet layout: "iPad..." and the wide foldables.
bool IsTablet(const std::string& model);
// On a tablet: logs "ipad" and sets the canvas scaler above `screenObject` to match width and
// height by `weight`. True when the rule applied.
bool Apply(Behaviour* screenObject, float weight);
}  // namespace TabletLayout
