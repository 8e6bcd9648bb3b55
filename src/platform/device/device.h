#pragma once
// Device services behind one interface, so tests can install a fake. The facade also records the
// vibrations, opened addresses and permission requests, whatever the installed services do.
#include <memory>
#include <string>
#include <vector>

#include "platform/device/device_services.h"

class Device {
 public:
  // nullptr puts the desktop services back.
  static void Install(std::unique_ptr<DeviceServices> services);

  static std::string Model();
  // A UUID v4 made on first use and kept in the data folder ("device_id").
  static std::string UniqueIdentifier();
  static void Vibrate();
  static bool IsNetworkReachable();
  static std::string AppVersion();
  // Only http, https and mailto addresses without control characters or spaces are opened;
  // others are refused with a warning. True when the address was handed on.
  static bool OpenURL(const std::string& url);
  static void RequestNotificationPermission();

  // What the game asked of the device (tests).
  static int VibrationCount();
  static std::vector<std::string> OpenedUrls();
  static int NotificationPermissionRequests();
  static void ClearRecords();

  static bool IsAllowedUrl(const std::string& url);
  // A random UUID v4 in the 8-4-4-4-12 lowercase form.
  static std::string NewUuid();
  static bool IsUuid(const std::string& text);
};
