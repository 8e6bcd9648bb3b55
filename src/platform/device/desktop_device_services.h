#pragma once
#include <mutex>
#include <string>

#include "platform/device/device_services.h"

// The desktop: model and version from the settings, the identifier in the data folder, vibration
// recorded only, the network reachable unless device.offline, addresses opened by
// device.url_opener (xdg-open) without a shell.
class DesktopDeviceServices : public DeviceServices {
 public:
  std::string Model() override;
  std::string UniqueIdentifier() override;
  void Vibrate() override {}
  bool IsNetworkReachable() override;
  std::string AppVersion() override;
  bool OpenURL(const std::string& url) override;
  void RequestNotificationPermission() override {}

 private:
  std::mutex mutex_;
  std::string idFolder_;  // the data folder id_ was read from
  std::string id_;
};
