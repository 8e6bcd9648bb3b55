// Game time, the calendar clock and the random source.
#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/engine_core.h"

namespace coro_detail {
double GameTime() { return EngineCore::g ? EngineCore::g->gameTime : 0; }
double RealTime() { return EngineCore::g ? EngineCore::g->realTime : 0; }
long FrameCount() { return EngineCore::g ? EngineCore::g->frameCount : 0; }
}  // namespace coro_detail

// ---------------------------------------------------------------- Time

float Time::deltaTime() {
  auto* e = EngineCore::g;
  if (!e) return 0;
  return e->inFixed ? static_cast<float>(e->config.fixedDeltaTime) : e->delta;
}
float Time::unscaledDeltaTime() { return EngineCore::g ? EngineCore::g->unscaledDelta : 0; }
float Time::time() { return static_cast<float>(coro_detail::GameTime()); }
double Time::timeAsDouble() { return coro_detail::GameTime(); }
float Time::unscaledTime() { return static_cast<float>(coro_detail::RealTime()); }
float Time::realtimeSinceStartup() { return static_cast<float>(coro_detail::RealTime()); }
float Time::fixedDeltaTime() { return EngineCore::g ? static_cast<float>(EngineCore::g->config.fixedDeltaTime) : 0.02f; }
float Time::timeScale() { return EngineCore::g ? EngineCore::g->timeScale : 1; }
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
  double elapsed = coro_detail::RealTime() - g_clockRealAtSet;
  return g_clockBase + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(elapsed));
}

void Clock::Set(TimePoint t) {
  g_clockFixed = true;
  g_clockBase = t;
  g_clockRealAtSet = coro_detail::RealTime();
}

void Clock::UseSystemClock() { g_clockFixed = false; }

bool Clock::ParseIso8601(const std::string& text, TimePoint& out) {
  std::tm tm{};
  std::string s = text;
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.pop_back();
  std::replace(s.begin(), s.end(), 'T', ' ');
  std::istringstream in(s);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) {
    std::istringstream d(s);
    tm = {};
    d >> std::get_time(&tm, "%Y-%m-%d");
    if (d.fail()) return false;
    d >> std::ws;
    if (!d.eof()) return false;
  } else {
    in >> std::ws;
    if (!in.eof()) return false;
  }
  time_t t = timegm(&tm);
  if (t == static_cast<time_t>(-1)) return false;
  out = std::chrono::system_clock::from_time_t(t);
  return true;
}

std::string Clock::FormatIso8601(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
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

int Clock::DayOfWeek(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm.tm_wday;
}

int Clock::LocalDayOfWeek(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm.tm_wday;
}

// ---------------------------------------------------------------- Random

namespace {
std::mt19937_64& Rng() {
  static std::mt19937_64 rng(20261223);
  return rng;
}
}  // namespace

void Random::Seed(uint64_t seed) { Rng().seed(seed); }
std::mt19937_64& Random::Engine() { return Rng(); }
int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(Rng());
}
float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(Rng());
}
float Random::value() { return Range(0.f, 1.f); }
