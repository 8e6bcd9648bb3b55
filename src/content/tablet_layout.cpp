/*
 * Recognises tablets and wide foldables by their model name and changes how the canvas above a
 * screen object scales on them.
 */
#include "content/tablet_layout.h"

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/ui/ui.h"

namespace TabletLayout {

bool IsTablet(const std::string& model) {
  // rfind from position 0 tests the start only, while the other two names may stand anywhere.
  return model.rfind("iPad", 0) == 0 || model.find("Fold2") != std::string::npos ||
         model.find("F916B") != std::string::npos;
}

bool Apply(Behaviour* screenObject, float weight) {
  if (!screenObject || !IsTablet(Device::Model())) return false;
  Log::Info("ipad");
  if (CanvasScaler* scaler = screenObject->gameObject()->GetComponentInParent<CanvasScaler>())
    scaler->matchWidthOrHeight = weight;
  return true;
}

}  // namespace TabletLayout
