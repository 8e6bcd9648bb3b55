#include "platform/backend/world_time.h"

#include "platform/net/http_client.h"
#include "platform/storage/settings.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>

namespace world_time {

namespace {
constexpr const char* kLocalBase = "local:worldtime";
constexpr const char* kLocalGeoIp = "local:geoip";

std::string Answer(Clock::TimePoint now) {
  using namespace std::chrono;
  std::string iso = Clock::FormatIso8601(now);  // ...Z
  iso.pop_back();
  const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros < 0 ? micros + 1000000 : micros));
  nlohmann::json body{{"datetime", iso + fraction + "+00:00"},
                      {"utc_datetime", iso + fraction + "+00:00"},
                      {"timezone", "Etc/UTC"},
                      {"day_of_week", Clock::DayOfWeek(now)},
                      {"unixtime", duration_cast<seconds>(now.time_since_epoch()).count()}};
  return body.dump();
}
}  // namespace

// The game server's address without a trailing slash, for the paths put after it.
static std::string ServerUrl() {
  std::string base = Settings::GetString("backend.url");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// With a game server and no service of its own, the server answers from its clock.
std::string BaseUrl() {
  std::string base = Settings::GetString("worldtime.base_url");
  if (base.empty()) base = ServerUrl();
  return base.empty() ? kLocalBase : base;
}

std::string GeoIpBaseUrl() {
  std::string base = Settings::GetString("geoip.base_url");
  if (base.empty()) base = ServerUrl();
  return base.empty() ? kLocalGeoIp : base;
}

void InstallLocalService() {
  HttpClient::SetLocalHandler([](const HttpRequest& req) {
    HttpResponse r;
    auto below = [&](const std::string& prefix) {
      return req.url.rfind(prefix + "/", 0) == 0 ? req.url.substr(prefix.size()) : std::string();
    };
    const std::string time = below(kLocalBase), geo = below(kLocalGeoIp);
    if (time == "/api/timezone/utc" || time == "/api/ip") {
      r.result = HttpResult::Success;
      r.status = 200;
      r.body = Answer(Clock::Now());
    } else if (geo == "/json/" || geo == "/json") {
      r.result = HttpResult::Success;
      r.status = 200;
      r.body = nlohmann::json{{"country", Settings::GetString("geoip.country")}, {"status", "success"}}.dump();
    } else {
      r.result = HttpResult::ProtocolError;
      r.status = 404;
      r.error = "HTTP/1.1 404 Not Found";
    }
    return r;
  });
}

bool ParseDateTime(const std::string& text, Clock::TimePoint& out) {
  // Date and time to the seconds, then the fraction, then the offset.
  if (text.size() < 19) return false;
  Clock::TimePoint base;
  if (!Clock::ParseIso8601(text.substr(0, 19), base) || (text[10] != 'T' && text[10] != 't' && text[10] != ' '))
    return false;
  size_t at = 19;
  std::chrono::nanoseconds fraction{0};
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    ++at;
    long long scale = 100000000, digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += std::chrono::nanoseconds((text[at] - '0') * scale);
      scale /= 10;
      ++at;
      ++digits;
    }
    if (digits == 0) return false;
  }
  std::chrono::minutes offset{0};
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at] == '-' ? -1 : 1;
    ++at;
    auto two = [&](int& v) {
      if (at + 2 > text.size() || !isdigit(static_cast<unsigned char>(text[at])) ||
          !isdigit(static_cast<unsigned char>(text[at + 1])))
        return false;
      v = (text[at] - '0') * 10 + (text[at + 1] - '0');
      at += 2;
      return true;
    };
    int h = 0, m = 0;
    if (!two(h)) return false;
    if (at < text.size() && text[at] == ':') ++at;
    if (!two(m) || h > 23 || m > 59) return false;
    offset = std::chrono::minutes(sign * (h * 60 + m));
  }
  if (at != text.size()) return false;
  out = base + std::chrono::duration_cast<Clock::TimePoint::duration>(fraction) - offset;
  return true;
}

}  // namespace world_time
