#include "server/server_settings.h"

#include <toml++/toml.h>

#include <charconv>
#include <stdexcept>

namespace {

const ServerSettingInfo* Find(const std::string& key) {
  for (const auto& row : ServerSettings::Table())
    if (row.key == key) return &row;
  return nullptr;
}

bool ParseInt(const std::string& text, long long& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const std::vector<ServerSettingInfo>& ServerSettings::Table() {
  static const std::vector<ServerSettingInfo> table = {
      {"server.listen", 's', "127.0.0.1:8790", "Address and port to listen on (port 0: any free port)"},
      {"server.db", 's', "sqlite:twinpix-server.sqlite", "The store: sqlite:FILE, a file path, or postgresql://..."},
      {"server.content", 's', "", "Folder of level pictures served under /content/ (empty: none)"},
      {"server.page", 's', "", "Folder of the game's browser page (scripts/web), served under /play/ (empty: none)"},
      {"server.operator_token_file", 's', "operator_token",
       "File holding the operator token; made (mode 0600, a random token) when missing"},
      {"server.threads", 'i', "0",
       "Worker threads answering requests (0: one thread per connection, so a request waiting for its commit "
       "holds up no other connection)"},
      {"server.db_connections", 'i', "8", "Store connections shared by the workers"},
      {"server.read_cache_ms", 'i', "1000",
       "How long a device's Blocked entry and record, and the board's top, are kept in memory (0: never); "
       "this server's writes replace them at once, other instances' within this time"},
      {"server.max_connections", 'i', "1024", "Connections open at once; more wait until one closes"},
      {"server.connections_per_address", 'i', "64",
       "Connections one address may hold open at once (0: no cap; behind a load balancer all share its address)"},
      {"server.header_timeout_s", 'i', "10", "A new connection that sends nothing for this long is closed"},
      {"server.idle_timeout_s", 'i', "60", "A connection idle for this long after a request is closed"},
      {"server.drain_timeout_s", 'i', "20", "On SIGTERM, how long requests in flight may take to finish"},
      {"limits.tree_body_bytes", 'i', "1048576", "Largest body of a /db write"},
      {"limits.file_body_bytes", 'i', "262144", "Largest file written or read under /files"},
      {"limits.other_body_bytes", 'i', "65536", "Largest body of any other request"},
      {"limits.record_bytes", 'i', "4096", "Largest player record a device may keep, as JSON text"},
      {"limits.backup_body_bytes", 'i', "1073741824", "Largest backup PUT /backup restores (held in memory)"},
      {"limits.rate_per_s", 'i', "50", "Requests per second each device (or address) may make, on average"},
      {"limits.rate_burst", 'i', "300", "Requests a device may make at once before the rate applies"},
      {"limits.analytics_events", 'i', "100", "Most events in one POST /analytics"},
      {"geoip.database", 's', "/usr/share/GeoIP/GeoIP.dat", "GeoIP country database for /json/"},
      {"geoip.default_country", 's', "United States", "Country /json/ answers when the address is not found"},
      {"wins.templates", 's', "", "Folder of the level templates (CATEGORY.json); empty: server.content"},
      {"wins.min_ms_per_difference", 'i', "1000", "A win's claimed time must be at least this per difference found"},
      {"wins.per_hour", 'i', "60", "Wins a device may earn within an hour"},
      {"wins.clock_slack_s", 'i', "5", "Slack when a win's claimed time is set against the time since the last win"},
      {"wins.refusals_logged_per_week", 'i', "1000", "Refused wins kept in a device's log each week; more are only counted"},
      {"clock.now", 's', "", "For tests and demos: the server's clock starts at this UTC time (ISO 8601)"},
      {"log.level", 's', "info", "Console log level: trace, debug, info, warn, error or off"},
  };
  return table;
}

ServerSettings::ServerSettings() {
  for (const auto& row : Table()) values_[row.key] = row.defaultValue;
}

void ServerSettings::Set(const std::string& key, const std::string& value) {
  const ServerSettingInfo* row = Find(key);
  if (!row) throw std::invalid_argument("unknown setting \"" + key + "\"");
  if (row->type == 'i') {
    long long n = 0;
    if (!ParseInt(value, n)) throw std::invalid_argument("setting " + key + " takes a whole number");
  } else if (row->type == 'b' && value != "true" && value != "false" && value != "1" && value != "0") {
    throw std::invalid_argument("setting " + key + " takes true or false");
  }
  values_[key] = value;
}

void ServerSettings::Override(const std::string& keyEqualsValue) {
  size_t eq = keyEqualsValue.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("--set takes key=value, not \"" + keyEqualsValue + "\"");
  Set(keyEqualsValue.substr(0, eq), keyEqualsValue.substr(eq + 1));
}

void ServerSettings::LoadFile(const std::string& path) {
  toml::table file;
  try {
    file = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw std::runtime_error("cannot read settings file " + path + ": " + std::string(e.description()));
  }
  for (const auto& [section, node] : file) {
    const toml::table* table = node.as_table();
    if (!table) throw std::invalid_argument("settings file: \"" + std::string(section.str()) + "\" is not a table");
    for (const auto& [name, value] : *table) {
      const std::string key = std::string(section.str()) + "." + std::string(name.str());
      if (auto s = value.value<std::string>(); s && value.is_string()) Set(key, *s);
      else if (auto i = value.value<long long>(); i && value.is_integer()) Set(key, std::to_string(*i));
      else if (auto b = value.value<bool>(); b && value.is_boolean()) Set(key, *b ? "true" : "false");
      else throw std::invalid_argument("setting " + key + ": a value of an unsupported type");
    }
  }
}

std::string ServerSettings::String(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) throw std::invalid_argument("unknown setting \"" + key + "\"");
  return it->second;
}

long long ServerSettings::Int(const std::string& key) const {
  long long n = 0;
  if (!ParseInt(String(key), n)) throw std::invalid_argument("setting " + key + " is not a whole number");
  return n;
}

bool ServerSettings::Bool(const std::string& key) const {
  const std::string v = String(key);
  return v == "true" || v == "1";
}
