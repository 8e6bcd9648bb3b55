// Remote configuration from the server (GET /config), through the same fetch window, cache and
// activation as the embedded backend's file.
#include "platform/backend/embedded_services.h"
#include "platform/backend/remote_connection.h"
#include "platform/core/log.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>

using json = nlohmann::json;

namespace {

// Flattens the server's object to the text form that the getters parse. A null, an array or a
// nested object costs only its own key; the rest are kept.
Values FromJson(const json& object) {
  Values values;
  for (const auto& [key, v] : object.items()) {
    if (v.is_number_integer()) {
      values[key] = v.dump();
    } else if (v.is_number_float()) {
      // to_chars gives the shortest text that reads back as the same double, whatever the locale:
      // 0.1 becomes "0.1". The longest such text has 24 characters, so 32 are enough.
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.get<double>());
      values[key] = std::string(buf, ec == std::errc() ? end : buf);
    } else if (v.is_boolean()) {
      values[key] = v.get<bool>() ? "true" : "false";
    } else if (v.is_string()) {
      values[key] = v.get<std::string>();
    } else {
      Log::Warning("remote config: " + key + " is neither a number, a bool nor text; left out");
    }
  }
  return values;
}

}  // namespace

std::shared_ptr<RemoteConfigService> MakeRemoteConfig(std::shared_ptr<RemoteConnection> connection) {
  // Held weakly so that a configuration service still in use does not keep the connection open; a
  // fetch after it has closed fails with Unavailable.
  std::weak_ptr<RemoteConnection> weak = connection;
  ConfigSource source = [weak](std::function<void(ConfigAnswer)> answer) {
    auto c = weak.lock();
    if (!c) return answer(ConfigAnswer{std::nullopt, {BackendErrorKind::Unavailable, "the backend is closed"}});
    c->Send(RemoteConnection::Lane::Data, "GET", "/config", "", {}, [answer](HttpResponse r) {
      ConfigAnswer a;
      if (!r.ok()) {
        a.error = RemoteError(r);
        a.error.message = "remote config: " + a.error.message;
        // RemoteError files this kind under Unavailable. Here it becomes Throttled, so that the
        // wait in retryAfterMs counts.
        if (RemoteErrorKind(r) == "rate_limited") {
          a.error.kind = BackendErrorKind::Throttled;
          // atol gives 0 for empty or non-numeric text, and max lifts that to one second: "30"
          // gives 30000 ms, "" gives 1000 ms.
          a.retryAfterMs = std::max(1L, std::atol(r.Header("Retry-After").c_str())) * 1000;
        }
        return answer(std::move(a));
      }
      json body = json::parse(r.body, nullptr, false);
      if (!body.is_object()) {
        a.error = {BackendErrorKind::Storage, "remote config: the server's answer is not a JSON object"};
        return answer(std::move(a));
      }
      a.values = FromJson(body);
      answer(std::move(a));
    });
  };
  EmbeddedBackendOptions options;
  options.fetchLimit = connection->Options().fetchLimit;
  options.fetchWindowS = connection->Options().fetchWindowS;
  return MakeFetchingRemoteConfig(connection->Worker(), std::move(source), options);
}
