#include "shell/world_time.h"

#include <cctype>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/main_thread_queue.h"
#include "platform/storage/settings.h"

namespace WorldTime {

void Get(const std::string& path, std::function<void(HttpResponse)> onDone) {
  std::string base = Settings::GetString("worldtime.base_url");
  // With a game server and no service of its own, the server's clock decides: the device's can
  // be set to any date.
  if (base.empty()) {
    base = Settings::GetString("backend.url");
    while (!base.empty() && base.back() == '/') base.pop_back();
  }
  if (!base.empty()) {
    HttpClient::Instance().Get(base + path, std::move(onDone));
    return;
  }
  HttpResponse r;
  r.result = HttpResult::Success;
  r.status = 200;
  r.body = LocalAnswer(Clock::Now());
  MainThreadQueue::Post([onDone = std::move(onDone), r = std::move(r)]() mutable {
    if (onDone) onDone(std::move(r));
  });
}

std::string LocalAnswer(Clock::TimePoint now) {
  std::string utc = Clock::FormatIso8601(now);  // "...Z"
  nlohmann::json j;
  j["datetime"] = utc.substr(0, utc.size() - 1) + "+00:00";
  j["utc_datetime"] = utc;
  j["utc_offset"] = "+00:00";
  j["unixtime"] = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return j.dump();
}

namespace {
bool Digits(const std::string& s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}
}  // namespace

bool ParseDatetime(const std::string& s, Clock::TimePoint& out) {
  int y, mo, d, h, mi, se;
  if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
      !Digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != ' ') || !Digits(s, 11, 2, h) || s[13] != ':' ||
      !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, se))
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return false;
  size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    size_t start = ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == start) return false;
  }
  int offsetMinutes = 0;
  if (i < s.size()) {
    if (s[i] == 'Z' || s[i] == 'z') {
      ++i;
    } else if (s[i] == '+' || s[i] == '-') {
      int oh, om;
      if (!Digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !Digits(s, i + 4, 2, om) || oh > 23 ||
          om > 59)
        return false;
      offsetMinutes = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
      i += 6;
    } else {
      return false;
    }
  }
  if (i != s.size()) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  time_t t = timegm(&tm);
  // timegm normalises 31 February into March: such a date is not a date.
  std::tm back{};
  gmtime_r(&t, &back);
  if (back.tm_mday != d || back.tm_mon != mo - 1) return false;
  out = std::chrono::system_clock::from_time_t(t) - std::chrono::minutes(offsetMinutes);
  return true;
}

}  // namespace WorldTime
