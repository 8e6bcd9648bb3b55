// The world-time service: the answer's date-time read in every form the service may send, and the
// in-process answer that follows the engine's clock.
#include "platform/backend/world_time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"
#include "platform/storage/settings.h"

namespace {

// Each accepted form is normalised to UTC, so every such row expects the same instant: 01:30 at
// +01:00 goes back an hour to 00:30, and 19:30 on the 27th at -0500 goes forward five hours, over
// midnight, to 00:30 on the 28th. Text with no offset is read as UTC, and fractions are dropped.
TEST(WorldTimeParseTest, OffsetsAndFractions) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: refused
  } cases[] = {
      {"2026-12-28T00:30:00.123456+00:00", "2026-12-28T00:30:00Z"},
      {"2026-12-28T01:30:00+01:00", "2026-12-28T00:30:00Z"},
      {"2026-12-27T19:30:00.5-0500", "2026-12-28T00:30:00Z"},
      {"2026-12-28T00:30:00Z", "2026-12-28T00:30:00Z"},
      {"2026-12-28T00:30:00", "2026-12-28T00:30:00Z"},
      {"2026-12-28", nullptr},
      {"2026-12-28T00:30:00.+00:00", nullptr},
      {"2026-12-28T00:30:00+24:00", nullptr},
      {"not a time", nullptr},
  };
  for (const auto& c : cases) {
    Clock::TimePoint t;
    const bool ok = world_time::ParseDateTime(c.text, t);
    EXPECT_EQ(ok, c.utc != nullptr) << c.text;
    // The time is read only after a successful parse. Testing the expected text as well keeps a
    // null pointer out of the comparison when a row meant to be refused is accepted; the check
    // above has already failed that row.
    if (ok && c.utc) EXPECT_EQ(Clock::FormatIso8601(t), c.utc) << c.text;
  }
}

TEST(LocalServicesTest, AnswerFromTheClockAndTheSettingThroughTheHttpClient) {
  Settings::ResetToDefaults();
  ASSERT_EQ(world_time::BaseUrl(), "local:worldtime");
  Clock::TimePoint monday;
  ASSERT_TRUE(Clock::ParseIso8601("2026-12-28T09:15:00Z", monday));
  // The clock is pinned before any request, so the answer can be compared to the exact second.
  Clock::Set(monday);
  world_time::InstallLocalService();
  HttpClient client;
  Settings::Set("geoip.country", "Chile");
  // An empty optional means the callback never ran, which is distinct from an error response such
  // as the 404. The callbacks write to these locals by reference, so the queue is drained before
  // they are inspected.
  std::optional<HttpResponse> utc, missing, geo;
  client.Get(world_time::BaseUrl() + "/api/timezone/utc", [&](HttpResponse r) { utc = std::move(r); });
  client.Get(world_time::GeoIpBaseUrl() + "/json/", [&](HttpResponse r) { geo = std::move(r); });
  client.Get(world_time::BaseUrl() + "/api/nothing", [&](HttpResponse r) { missing = std::move(r); });
  MainThreadQueue::Drain();
  ASSERT_TRUE(utc && missing);
  ASSERT_TRUE(utc->ok());
  Clock::TimePoint t;
  // The body goes through the same parser as a remote answer would, tying the in-process format to
  // what it accepts.
  ASSERT_TRUE(world_time::ParseDateTime(nlohmann::json::parse(utc->body)["datetime"].get<std::string>(), t));
  EXPECT_EQ(Clock::FormatIso8601(t), "2026-12-28T09:15:00Z");
  EXPECT_EQ(missing->status, 404);
  ASSERT_TRUE(geo && geo->ok());
  EXPECT_EQ(nlohmann::json::parse(geo->body)["country"], "Chile");
  Settings::ResetToDefaults();
  Clock::UseSystemClock();
}

}  // namespace

namespace {

// Each service's own address wins; without one the game server answers; without that, the game.
TEST(ServiceAddressTest, OwnAddressThenTheGameServerThenInProcess) {
  // One own address is stored for both services. The row ending in a slash expects it trimmed,
  // since callers append paths such as "/json/" that begin with one.
  struct Case {
    const char* own;
    const char* server;
    const char* time;
    const char* geo;
  } cases[] = {
      {"", "", "local:worldtime", "local:geoip"},
      {"", "http://127.0.0.1:8790", "http://127.0.0.1:8790", "http://127.0.0.1:8790"},
      {"", "http://127.0.0.1:8790/", "http://127.0.0.1:8790", "http://127.0.0.1:8790"},
      {"http://time.test", "http://127.0.0.1:8790", "http://time.test", "http://time.test"},
  };
  for (const auto& c : cases) {
    Settings::ResetToDefaults();
    Settings::Set("worldtime.base_url", c.own);
    Settings::Set("geoip.base_url", c.own);
    Settings::Set("backend.url", c.server);
    EXPECT_EQ(world_time::BaseUrl(), c.time) << c.own << " " << c.server;
    EXPECT_EQ(world_time::GeoIpBaseUrl(), c.geo) << c.own << " " << c.server;
  }
  // Settings outlive the test, so the last row's addresses must not reach later ones.
  Settings::ResetToDefaults();
}

}  // namespace
