// Game time, the calendar clock and the random source.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

#include "platform/core/engine.h"
#include "platform/core/engine_core.h"

namespace coro_detail {
// Without an engine these answer 0, so the Time getters built on them can be called before one
// exists.
double GameTime() { return EngineCore::g ? EngineCore::g->gameTime : 0; }
double RealTime() { return EngineCore::g ? EngineCore::g->realTime : 0; }
long FrameCount() { return EngineCore::g ? EngineCore::g->frameCount : 0; }
}  // namespace coro_detail

// ---------------------------------------------------------------- Time

float Time::deltaTime() {
  auto* e = EngineCore::g;
  if (!e) return 0;
  // Within a fixed step the step length is the delta, so the same movement code works in
  // FixedUpdate and in Update.
  return e->inFixed ? static_cast<float>(e->config.fixedDeltaTime) : e->delta;
}
float Time::unscaledDeltaTime() { return EngineCore::g ? EngineCore::g->unscaledDelta : 0; }
// A float near 65536 seconds moves in steps of 1/128 s; timeAsDouble() keeps the precision in long
// runs.
float Time::time() { return static_cast<float>(coro_detail::GameTime()); }
double Time::timeAsDouble() { return coro_detail::GameTime(); }
float Time::unscaledTime() { return static_cast<float>(coro_detail::RealTime()); }
float Time::realtimeSinceStartup() { return static_cast<float>(coro_detail::RealTime()); }
float Time::fixedDeltaTime() { return EngineCore::g ? static_cast<float>(EngineCore::g->config.fixedDeltaTime) : 0.02f; }
float Time::timeScale() { return EngineCore::g ? EngineCore::g->timeScale : 1; }
// A negative scale becomes 0: game time can stand still but not run backwards.
void Time::SetTimeScale(float s) { E().timeScale = std::max(0.f, s); }
long Time::frameCount() { return coro_detail::FrameCount(); }

// ---------------------------------------------------------------- Clock

namespace {
bool g_clockFixed = false;
Clock::TimePoint g_clockBase;
double g_clockRealAtSet = 0;
}  // namespace

Clock::TimePoint Clock::Now() {
  if (!g_clockFixed) return std::chrono::system_clock::now();
  // A set clock advances with the engine's real time, not the system's. Set at real time 100, it
  // reads the base plus 2.5 s once real time is 102.5.
  double elapsed = coro_detail::RealTime() - g_clockRealAtSet;
  return g_clockBase + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(elapsed));
}

void Clock::Set(TimePoint t) {
  g_clockFixed = true;
  g_clockBase = t;
  g_clockRealAtSet = coro_detail::RealTime();
}

void Clock::UseSystemClock() { g_clockFixed = false; }

namespace {

// Reads 1 to `most` digits at `at`.
bool Number(const std::string& s, size_t& at, size_t least, size_t most, long long& out) {
  size_t n = 0;
  out = 0;
  // Stops after `most` digits and leaves `at` on the next character, so in "20260-01-01" the year
  // reads 2026 and the '-' expected next meets a '0'.
  while (at < s.size() && n < most && s[at] >= '0' && s[at] <= '9') {
    out = out * 10 + (s[at++] - '0');
    ++n;
  }
  return n >= least;
}

bool Expect(const std::string& s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

// Reads a date, or a date and time, as UTC; `out` is written only on success. A date alone means
// midnight. Month, day and time fields may have one digit, so "2026-3-5" is accepted.
bool Clock::ParseIso8601(const std::string& text, TimePoint& out) {
  using namespace std::chrono;
  size_t at = 0;
  long long y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (!Number(text, at, 4, 4, y) || !Expect(text, at, '-') || !Number(text, at, 1, 2, mo) ||
      !Expect(text, at, '-') || !Number(text, at, 1, 2, d))
    return false;
  if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
    ++at;
    if (!Number(text, at, 1, 2, h) || !Expect(text, at, ':') || !Number(text, at, 1, 2, mi) ||
        !Expect(text, at, ':') || !Number(text, at, 1, 2, sec))
      return false;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) ++at;
  }
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // Anything left over fails the whole text, which includes fractions of a second, zone offsets
  // such as +01:00, and a Z after a bare date.
  if (at != text.size()) return false;
  // 2026-02-30 is no day; leap years count.
  const year_month_day date{year(static_cast<int>(y)), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // date.ok() also refuses month 13 and day 0. Hour 24 and a leap second 60 are refused too.
  if (!date.ok() || h > 23 || mi > 59 || sec > 59) return false;
  const seconds since = sys_days(date).time_since_epoch() + hours(h) + minutes(mi) + seconds(sec);
  // Any time the clock holds, before 1970 included.
  if (since < duration_cast<seconds>(TimePoint::min().time_since_epoch()) ||
      since > duration_cast<seconds>(TimePoint::max().time_since_epoch()))
    return false;
  // The range check has to come before this cast. A 64-bit clock counting nanoseconds reaches only
  // about 292 years either side of 1970, so the year 9999 would overflow here.
  out = TimePoint(duration_cast<TimePoint::duration>(since));
  return true;
}

std::string Clock::FormatIso8601(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // UTC, to match the Z in the text. The _r form fills our own tm instead of a buffer shared
  // between threads.
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string Clock::FormatDate(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// 0 is Sunday and 6 is Saturday, by the UTC date.
int Clock::DayOfWeek(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm.tm_wday;
}

// The same numbering in the local time zone: Sunday 23:30 UTC is already Monday, 1, at UTC+1.
int Clock::LocalDayOfWeek(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm.tm_wday;
}

// ---------------------------------------------------------------- Random

namespace {
std::mt19937_64& Rng() {
  // A fixed seed, so a run that doesn't call Seed() draws the same sequence each time.
  static std::mt19937_64 rng(20261223);
  return rng;
}
}  // namespace

void Random::Seed(uint64_t seed) { Rng().seed(seed); }
std::mt19937_64& Random::Engine() { return Rng(); }
// `hi` is excluded: Range(0, 3) gives 0, 1 or 2. An empty or reversed range gives `lo` and draws
// nothing, so the sequence doesn't advance.
int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(Rng());
}
float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(Rng());
}
float Random::value() { return Range(0.f, 1.f); }
