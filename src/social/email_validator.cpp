#include "social/email_validator.h"

#include <re2/re2.h>

#include <nlohmann/json.hpp>

#include "platform/backend/world_time.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"

const std::string EmailValidator::emailPattern = R"(^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)";

namespace {
// RE2 matches in time linear in the input, with no recursion: no address can stall or overflow it.
const RE2& Pattern() {
  static const RE2 pattern(EmailValidator::emailPattern);
  return pattern;
}
constexpr const char* kFallbackCountry = "United States";
}  // namespace

bool EmailValidator::IsValidEmail(const std::string& email) {
  if (email.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return false;
  if (email.size() > kMaxEmailLength) return false;
  return RE2::FullMatch(email, Pattern());
}

void EmailValidator::ValidateCountryAsync(std::function<void(const std::string&)> done) {
  // Without a configured service the embedded backend answers in-process.
  const std::string base = world_time::GeoIpBaseUrl();
  if (base.rfind("local:", 0) == 0) world_time::InstallLocalService();
  // The game's client: each request carries its own state, so nothing passes between calls.
  HttpClient::Instance().Get(base + "/json/", [done](HttpResponse r) {
    std::string country = kFallbackCountry;
    if (!r.ok()) {
      Log::Error("Request failed: " + r.error);
    } else {
      Log::Info("confirmed email as " + r.body);
      if (!r.body.empty()) {
        const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
        if (body.is_discarded()) {
          Log::Error("Request failed: the answer is not JSON");
        } else if (body.is_object()) {
          // A member that is missing (or no text) stays at its default, as the record reader does.
          CountryValidate record;
          if (auto it = body.find("country"); it != body.end() && it->is_string()) record.country = it->get<std::string>();
          country = record.country;
        }
      }
    }
    if (done) done(country);
  });
}
