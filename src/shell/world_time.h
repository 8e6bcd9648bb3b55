#pragma once
// The world-time web service: GET base + path, answered as JSON with "datetime". The base is
// worldtime.base_url, else the game server (backend.url). With neither, an in-process answer made
// from the engine's clock (which --now moves) takes the same way back, so the same reading code
// runs either way.
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/net/http_client.h"

namespace WorldTime {
// onDone runs on the main thread, never before the next frame.
void Get(const std::string& path, std::function<void(HttpResponse)> onDone);
// The embedded answer for the current clock: {"datetime": "...+00:00", "utc_datetime": ..., "unixtime": ...}.
std::string LocalAnswer(Clock::TimePoint now);
// "2026-12-22T10:15:30", optionally with fractional seconds, then "Z" or a "+hh:mm"/"-hh:mm"
// offset (none means UTC). False for anything else.
bool ParseDatetime(const std::string& text, Clock::TimePoint& out);
}  // namespace WorldTime
