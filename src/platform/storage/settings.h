#pragma once
// Deployment settings: one TOML file (--config) plus key=value overrides (--set). Every setting
// has a row in the table below; docs/settings.md lists the same rows.
#include <string>
#include <vector>

enum class SettingType { String, Int, Double, Bool };

struct SettingInfo {
  std::string key;           // dotted name; "content.base_url" is base_url in the TOML table [content]
  SettingType type;
  std::string defaultValue;  // in the text form Set takes
  std::string description;
  bool secret;               // never shown in logs or error messages
};

class Settings {
 public:
  static const std::vector<SettingInfo>& Table();
  static bool IsKnown(const std::string& key);

  // Throws std::runtime_error when the file cannot be read or parsed, std::invalid_argument for an
  // unknown key or a value of the wrong type. Keys not in the file keep their value.
  static void LoadFile(const std::string& path);
  // "key=value", as --set takes it. Throws std::invalid_argument.
  static void Override(const std::string& keyEqualsValue);
  // Value given as text ("true"/"false" or "1"/"0" for bools). Throws std::invalid_argument.
  static void Set(const std::string& key, const std::string& value);
  static void ResetToDefaults();

  // Throw std::invalid_argument for an unknown key or a getter of another type
  // (GetDouble also reads int settings).
  static std::string GetString(const std::string& key);
  static int GetInt(const std::string& key);
  static double GetDouble(const std::string& key);
  static bool GetBool(const std::string& key);
  static std::string TypeName(SettingType type);
};
