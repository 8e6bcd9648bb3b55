#include "platform/storage/settings.h"

#include "platform/core/log.h"

#include <toml++/toml.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#ifndef TWINPIX_VERSION
#define TWINPIX_VERSION "0.0.0"
#endif

namespace {

using T = SettingType;

// Function statics, so settings read from other static initialisers are already there.
const std::vector<SettingInfo>& Rows() {
  static const std::vector<SettingInfo> rows = {
    {"content.base_url", T::String, "",
     "Base address of the level picture server (http://, https:// or file://); empty = the content folder built with the game",
     false},
    {"content.store_original_bytes", T::Bool, "true",
     "Keep downloaded level pictures as received (checked whole first); false = decode each and store it as PNG, as installs before this default did",
     false},
    {"content.cache_bytes", T::Int, "67108864", "Memory budget of the level picture cache, in bytes", false},
    {"content.max_picture_pixels", T::Int, "16777216",
     "Largest level picture accepted, in pixels (width times height, at least 1); a larger one is refused and not stored",
     false},
    {"content.max_picture_bytes", T::Int, "8388608",
     "Largest level picture download, in bytes after any transfer encoding is undone (at least 1); the transfer stops past it",
     false},
    {"http.max_transfers", T::Int, "6", "Most HTTP transfers running at once", false},
    {"http.connect_timeout_s", T::Double, "10", "Time allowed to connect to an HTTP server, in seconds (at least 0.1)",
     false},
    {"http.total_timeout_s", T::Double, "60", "Time allowed for a whole HTTP transfer, in seconds (at least 0.1)",
     false},
    {"http.low_speed_bytes_per_s", T::Int, "1024",
     "A transfer slower than this many bytes a second for http.low_speed_time_s is stopped; 0 = never", false},
    {"http.low_speed_time_s", T::Int, "15", "Seconds a transfer may stay below http.low_speed_bytes_per_s (at least 1)",
     false},
    {"worldtime.base_url", T::String, "",
     "Base address of the world-time web service (paths /api/ip and /api/timezone/utc); empty = the game server at backend.url answers, or without one the embedded backend",
     false},
    {"geoip.base_url", T::String, "",
     "Base address (scheme and host) of the IP geolocation service (path /json/); empty = the game server at backend.url answers, or without one the embedded backend",
     false},
    {"backend.enabled", T::Bool, "true",
     "Use the online backend (the embedded one in the data folder); false = play offline, with no records, board or weekly cycle",
     false},
    {"backend.url", T::String, "",
     "Base address of the game server (http:// or https://, e.g. http://127.0.0.1:8790); empty = the embedded backend in the data folder",
     false},
    {"debug.overlay_button", T::Bool, "false",
     "Show the backend message log's button on every screen from the start; false = it appears once F12 has opened the log",
     false},
    {"backend.local_sign_in", T::Bool, "true",
     "When the backend is off or has not connected once the splash's bar is full, sign the player in on the device so the menu opens; false = wait for the backend",
     false},
    {"geoip.country", T::String, "United States",
     "Country the embedded backend's geolocation answers with when geoip.base_url is empty", false},
    {"backend.account_password_suffix", T::String, "VexoQirm",
     "The 8 letters appended to the e-mail address to make an account password", true},
    {"legacy_board.web_url", T::String, "",
     "Base address of the legacy score board service, ending in /lb/; empty = not configured", false},
    {"legacy_board.private_code", T::String, "Zq7Kp2LmX9vB4nR8tW1yC6hJ3sD5fG0aE7uI2oP9kM4b",
     "Write code of the legacy score board (44 letters and digits); empty = not configured", true},
    {"legacy_board.public_code", T::String, "5e8c1a7f3b9d2e4c6a0f8b1d",
     "Read code of the legacy score board (24 hexadecimal digits); empty = not configured", true},
    {"device.model", T::String, "Desktop",
     "Device model name (an iPad, Fold2 or F916B model selects the tablet layout)", false},
    {"device.offline", T::Bool, "false", "Report the network as unreachable", false},
    {"device.url_opener", T::String, "xdg-open",
     "Program that opens an address, run without a shell; empty = only record the request", false},
    {"gallery.chooser", T::String, "auto",
     "File chooser of the profile's photo pick in the window: auto (the desktop portal, then zenity, then kdialog), portal, zenity, kdialog, or none (a typed path or a dropped file)",
     false},
    {"app.version", T::String, TWINPIX_VERSION, "Version of the app, compared with the announced update version",
     false},
    {"app.store_url", T::String, "https://play.google.com/store/apps/details?id=com.twinpix.game",
     "The app's store page (update prompt, rating popup)", false},
    {"app.chinese_build", T::Bool, "false",
     "The Chinese build: its splash switches the game's texts to Chinese, for this run and every later one", false},
    {"app.privacy_url", T::String, "https://twinpix.example/privacy", "The privacy policy page", false},
    {"app.terms_url", T::String, "https://twinpix.example/terms", "The terms of use page", false},
    {"ads.is_test_ads", T::Bool, "true", "Request ads with the test units instead of the real ones", false},
    {"ads.rewarded_unit", T::String, "ca-app-pub-7315862049517283/4862091735", "Rewarded ad unit", false},
    {"ads.rewarded_test_unit", T::String, "ca-app-pub-3940256099942544/5224354917", "Rewarded ad test unit", false},
    {"ads.app_open_unit", T::String, "ca-app-pub-7315862049517283/1938475260", "App-open ad unit", false},
    {"ads.app_open_test_unit", T::String, "ca-app-pub-3940256099942544/9257395921", "App-open ad test unit", false},
    {"ads.sim.load_delay_s", T::Double, "1.0", "Simulated ad network: seconds before a load request answers",
     false},
    {"ads.sim.fill_rate", T::Double, "1.0", "Simulated ad network: share of load requests that get an ad (0 to 1)",
     false},
    {"ads.sim.ad_length_s", T::Double, "5.0", "Simulated ad network: length of a shown ad, in seconds", false},
    {"ads.sim.fail_show", T::Bool, "false", "Simulated ad network: every show fails", false},
    {"audio.enabled", T::Bool, "true", "Play sound; false uses the silent backend", false},
  };
  return rows;
}

// Lowest value of a number setting; anything below is refused like a value of the wrong type
// (a time-out of 0 would mean none at all to the HTTP client).
struct Minimum {
  const char* key;
  double lowest;
  const char* shown;
};
constexpr Minimum kMinimums[] = {
    {"content.max_picture_pixels", 1, "1"}, {"content.max_picture_bytes", 1, "1"},
    {"http.connect_timeout_s", 0.1, "0.1"}, {"http.total_timeout_s", 0.1, "0.1"},
    {"http.low_speed_bytes_per_s", 0, "0"}, {"http.low_speed_time_s", 1, "1"},
};

const Minimum* MinimumOf(const std::string& key) {
  for (const auto& m : kMinimums)
    if (key == m.key) return &m;
  return nullptr;
}

struct Values {
  std::mutex mutex;
  std::map<std::string, std::string> byKey;  // key -> value as text; defaults filled on first use
};

Values& State() {
  static Values values;
  return values;
}

const SettingInfo* Find(const std::string& key) {
  for (const auto& row : Rows()) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

const SettingInfo& Require(const std::string& key) {
  const SettingInfo* row = Find(key);
  if (!row) throw std::invalid_argument("unknown setting '" + key + "'");
  return *row;
}

void FillDefaultsLocked() {
  auto& values = State().byKey;
  if (!values.empty()) return;
  for (const auto& row : Rows()) values[row.key] = row.defaultValue;
}

std::string Stored(const std::string& key) {
  std::lock_guard<std::mutex> lock(State().mutex);
  FillDefaultsLocked();
  return State().byKey[key];
}

std::string Shown(const SettingInfo& row, const std::string& value) {
  return row.secret ? std::string("(secret)") : "'" + value + "'";
}

bool ParseInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(out);
}

bool ParseBool(const std::string& text, bool& out) {
  if (text == "true" || text == "1") return out = true, true;
  if (text == "false" || text == "0") return out = false, true;
  return false;
}

// Checks the text against the row's type; the stored form of a bool is "true"/"false".
std::string Normalise(const SettingInfo& row, const std::string& value) {
  bool ok = true;
  std::string stored = value;
  double number = 0;
  switch (row.type) {
    case T::String: break;
    case T::Int: {
      int v;
      ok = ParseInt(value, v);
      number = v;
      break;
    }
    case T::Double: {
      ok = ParseDouble(value, number);
      break;
    }
    case T::Bool: {
      bool v;
      ok = ParseBool(value, v);
      if (ok) stored = v ? "true" : "false";
      break;
    }
  }
  if (!ok) {
    throw std::invalid_argument("setting '" + row.key + "' must be " + Settings::TypeName(row.type) + " (got " +
                                Shown(row, value) + ")");
  }
  if (const Minimum* m = MinimumOf(row.key); m && number < m->lowest) {
    throw std::invalid_argument("setting '" + row.key + "' must be at least " + m->shown + " (got " +
                                Shown(row, value) + ")");
  }
  return stored;
}

std::string GetChecked(const std::string& key, SettingType want, bool intAsDouble = false) {
  const SettingInfo& row = Require(key);
  if (row.type != want && !(intAsDouble && row.type == T::Int)) {
    throw std::invalid_argument("setting '" + key + "' is a " + Settings::TypeName(row.type) + ", read as a " +
                                Settings::TypeName(want));
  }
  return Stored(key);
}

// A TOML leaf as the text Set takes, or an error naming the key.
std::string FromToml(const SettingInfo& row, const toml::node& node) {
  auto wrong = [&]() -> std::string {
    throw std::invalid_argument("setting '" + row.key + "' in the settings file must be " +
                                Settings::TypeName(row.type));
  };
  switch (row.type) {
    case T::String:
      if (auto v = node.value_exact<std::string>()) return *v;
      return wrong();
    case T::Int:
      if (auto v = node.value_exact<int64_t>()) {
        if (*v < INT32_MIN || *v > INT32_MAX) return wrong();
        return std::to_string(*v);
      }
      return wrong();
    case T::Double:
      if (auto v = node.value_exact<double>()) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *v);  // shortest exact form
        return std::string(buffer, end);
      }
      if (auto v = node.value_exact<int64_t>()) return std::to_string(*v);
      return wrong();
    case T::Bool:
      if (auto v = node.value_exact<bool>()) return *v ? "true" : "false";
      return wrong();
  }
  return wrong();
}

void Collect(const toml::table& table, const std::string& prefix,
             std::vector<std::pair<std::string, std::string>>& out) {
  for (const auto& [k, node] : table) {
    std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
    if (const auto* sub = node.as_table()) {
      Collect(*sub, key, out);
      continue;
    }
    const SettingInfo* row = Find(key);
    if (!row) throw std::invalid_argument("unknown setting '" + key + "' in the settings file");
    out.emplace_back(key, Normalise(*row, FromToml(*row, node)));
  }
}

}  // namespace

const std::vector<SettingInfo>& Settings::Table() { return Rows(); }

bool Settings::IsKnown(const std::string& key) { return Find(key) != nullptr; }

std::string Settings::TypeName(SettingType type) {
  switch (type) {
    case T::String: return "string";
    case T::Int: return "int";
    case T::Double: return "double";
    case T::Bool: return "bool";
  }
  return "?";
}

void Settings::LoadFile(const std::string& path) {
  toml::table root;
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    throw std::runtime_error("settings file " + path + ": " + std::string(e.description()) + " (line " +
                             std::to_string(where.line) + ", column " + std::to_string(where.column) + ")");
  }
  // Check the whole file before applying any of it.
  std::vector<std::pair<std::string, std::string>> values;
  Collect(root, "", values);
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    FillDefaultsLocked();
    for (auto& [key, value] : values) State().byKey[key] = value;
  }
  Log::Info("settings: " + std::to_string(values.size()) + " values from " + path);
}

void Settings::Override(const std::string& keyEqualsValue) {
  auto eq = keyEqualsValue.find('=');
  if (eq == std::string::npos) {
    // Echoed only when it is a key name: a bare word might be a mistyped secret.
    throw std::invalid_argument(IsKnown(keyEqualsValue)
                                    ? "setting override '" + keyEqualsValue + "' has no '=value'"
                                    : std::string("setting override is not key=value"));
  }
  std::string key = keyEqualsValue.substr(0, eq);
  const SettingInfo& row = Require(key);
  Set(key, keyEqualsValue.substr(eq + 1));
  Log::Info("setting " + key + " = " + (row.secret ? std::string("(secret)") : Stored(key)));
}

void Settings::Set(const std::string& key, const std::string& value) {
  const SettingInfo& row = Require(key);
  std::string stored = Normalise(row, value);
  std::lock_guard<std::mutex> lock(State().mutex);
  FillDefaultsLocked();
  State().byKey[key] = stored;
}

void Settings::ResetToDefaults() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().byKey.clear();
  FillDefaultsLocked();
}

std::string Settings::GetString(const std::string& key) { return GetChecked(key, T::String); }

int Settings::GetInt(const std::string& key) {
  int v = 0;
  ParseInt(GetChecked(key, T::Int), v);
  return v;
}

double Settings::GetDouble(const std::string& key) {
  double v = 0;
  ParseDouble(GetChecked(key, T::Double, true), v);
  return v;
}

bool Settings::GetBool(const std::string& key) {
  bool v = false;
  ParseBool(GetChecked(key, T::Bool), v);
  return v;
}
