#pragma once
// What the game asks of the device. Device (device.h) forwards to the installed implementation.
#include <string>

class DeviceServices {
 public:
  virtual ~DeviceServices() = default;
  virtual std::string Model() = 0;
  virtual std::string UniqueIdentifier() = 0;
  virtual void Vibrate() = 0;
  virtual bool IsNetworkReachable() = 0;
  virtual std::string AppVersion() = 0;
  // The address has passed the scheme check. False when it could not be handed on.
  virtual bool OpenURL(const std::string& url) = 0;
  virtual void RequestNotificationPermission() = 0;
};
