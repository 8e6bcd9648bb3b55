#pragma once
// The world-time web service. Its base address is the setting worldtime.base_url; when that is
// empty the embedded backend answers in-process ("local:worldtime") from the engine's clock, so
// --now moves it and the caller's request and parsing code is the same either way.
#include "platform/core/engine.h"

#include <string>

namespace world_time {

// The base address to put the service's paths after: worldtime.base_url, else the game server
// (backend.url), else the in-process answers.
std::string BaseUrl();
// The IP geolocation service likewise: geoip.base_url, backend.url, or "local:geoip".
std::string GeoIpBaseUrl();
// Installs the in-process answers: "local:worldtime" "/api/timezone/utc" and "/api/ip", a JSON
// object whose "datetime" is the clock's time, ISO 8601 with microseconds and offset;
// "local:geoip" "/json/", a JSON object whose "country" is the setting geoip.country.
void InstallLocalService();
// ISO 8601 date and time with an optional fraction and an optional offset ("Z", "+02:00",
// "-0500"), converted to UTC. False when the text is no such time.
bool ParseDateTime(const std::string& text, Clock::TimePoint& out);

}  // namespace world_time
