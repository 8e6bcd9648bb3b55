#pragma once
// The server's settings: one TOML file (--config) plus key=value overrides (--set), in the same
// form as the game's. Every key has a row in Table(); docs/server.md lists the same rows.
#include <map>
#include <string>
#include <vector>

struct ServerSettingInfo {
  std::string key;           // "server.listen" is listen in the TOML table [server]
  char type;                 // 's' text, 'i' whole number, 'b' true/false
  std::string defaultValue;  // text form
  std::string description;
};

class ServerSettings {
 public:
  ServerSettings();  // every key at its default
  static const std::vector<ServerSettingInfo>& Table();

  // Throw std::runtime_error for a file that cannot be read or parsed, std::invalid_argument for
  // an unknown key or a value of the wrong type. Keys not given keep their value.
  void LoadFile(const std::string& path);
  void Override(const std::string& keyEqualsValue);
  void Set(const std::string& key, const std::string& value);

  std::string String(const std::string& key) const;
  long long Int(const std::string& key) const;
  bool Bool(const std::string& key) const;

 private:
  std::map<std::string, std::string> values_;
};
