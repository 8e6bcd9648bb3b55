#pragma once
// The e-mail pattern of the profile's save, and the country look-up by the player's network
// address. Stateless.
#include <functional>
#include <string>

class EmailValidator {
 public:
  // One backslash, before the last dot.
  static const std::string emailPattern;
  // The longest address a mail system takes; anything longer is refused before the pattern runs.
  static constexpr size_t kMaxEmailLength = 254;

  // Whole-address match; blank or empty text is invalid without running the pattern.
  static bool IsValidEmail(const std::string& email);

  // The reply of the geolocation service.
  struct CountryValidate {
    std::string country;
  };
  // Asks the IP geolocation service (geoip.base_url + "/json/") for the country name; `done` runs
  // on the main thread with the name, or "United States" on any failure.
  static void ValidateCountryAsync(std::function<void(const std::string& country)> done);
};
