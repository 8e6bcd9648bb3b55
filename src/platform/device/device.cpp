/*
 * Forwards device requests to the one installed DeviceServices and keeps a record of what was
 * asked. One DeviceState is shared by all calls; its mutex guards the service pointer and the
 * records, and is released before a service method runs, so a service may call back into Device.
 * Services() returns its own shared_ptr, so Install can swap the implementation while a call on
 * the old one is still running.
 */
#include "platform/device/device.h"

#include "platform/core/log.h"
#include "platform/device/desktop_device_services.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <random>

namespace {

struct DeviceState {
  std::mutex mutex;
  std::shared_ptr<DeviceServices> services = std::make_shared<DesktopDeviceServices>();
  int vibrations = 0;
  int permissionRequests = 0;
  std::vector<std::string> urls;
};

DeviceState& State() {
  static DeviceState state;
  return state;
}

std::shared_ptr<DeviceServices> Services() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().services;
}

bool HasPrefix(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

void Device::Install(std::unique_ptr<DeviceServices> services) {
  std::shared_ptr<DeviceServices> next =
      services ? std::shared_ptr<DeviceServices>(std::move(services)) : std::make_shared<DesktopDeviceServices>();
  std::lock_guard<std::mutex> lock(State().mutex);
  State().services = std::move(next);
}

std::string Device::Model() { return Services()->Model(); }

std::string Device::UniqueIdentifier() { return Services()->UniqueIdentifier(); }

void Device::Vibrate() {
  {
    // The inner scope frees the mutex before Services() locks it again; it is not recursive, so
    // holding it would deadlock.
    std::lock_guard<std::mutex> lock(State().mutex);
    ++State().vibrations;
  }
  Services()->Vibrate();
}

bool Device::IsNetworkReachable() { return Services()->IsNetworkReachable(); }

std::string Device::AppVersion() { return Services()->AppVersion(); }

bool Device::IsAllowedUrl(const std::string& url) {
  bool scheme = HasPrefix(url, "http://") || HasPrefix(url, "https://") || HasPrefix(url, "mailto:");
  if (!scheme) return false;
  size_t start = HasPrefix(url, "mailto:") ? 7 : (HasPrefix(url, "http://") ? 7 : 8);
  if (url.size() <= start) return false;
  for (unsigned char c : url) {
    // Works on bytes: those from 0x80 up pass, so UTF-8 text is accepted.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool Device::OpenURL(const std::string& url) {
  if (!IsAllowedUrl(url)) {
    Log::Warning("refusing to open an address that is not http, https or mailto");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // Recorded before the service is asked, so an address that fails to open is listed too;
    // refused ones are not.
    State().urls.push_back(url);
  }
  return Services()->OpenURL(url);
}

void Device::RequestNotificationPermission() {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    ++State().permissionRequests;
  }
  Services()->RequestNotificationPermission();
}

int Device::VibrationCount() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().vibrations;
}

std::vector<std::string> Device::OpenedUrls() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().urls;
}

int Device::NotificationPermissionRequests() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().permissionRequests;
}

void Device::ClearRecords() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().vibrations = 0;
  State().permissionRequests = 0;
  State().urls.clear();
}

std::string Device::NewUuid() {
  std::random_device rd;  // the kernel's random source
  std::uniform_int_distribution<unsigned> byte(0, 255);
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(byte(rd));
  // These two masks overwrite only the marker bits: 0xab becomes 0x4b here, and 0xff becomes 0xbf
  // on the next line.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give 8-4-4-4-12: 32 digits and 4 dashes, the 36
    // characters IsUuid expects.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0f];
  }
  return out;
}

// Checks the form only, not the version or variant digits. Upper-case hex is refused.
bool Device::IsUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}
