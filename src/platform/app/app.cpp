#include "platform/app/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <functional>
#endif

#include "platform/app/script_runner.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/pending_work.h"
#include "platform/gallery/gallery_picker.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/ui.h"

namespace {

// The window's log file in the data folder: at most kLogFiles files of kLogFileBytes each.
constexpr const char* kLogFileName = "twinpix.log";
constexpr std::size_t kLogFileBytes = 5 * 1024 * 1024;
constexpr std::size_t kLogFiles = 3;

std::atomic<bool> g_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal flag must be lock-free");

// The first signal asks for a clean quit; a second one ends the process at once.
extern "C" void OnQuitSignal(int sig) {
  if (g_signalled.exchange(true)) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

std::function<void(const std::string&)>& CategoryHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void PrintError(const std::string& text) { std::fprintf(stderr, "twinpix: %s\n", text.c_str()); }

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void PrintNoDisplay(const std::string& reason = "") {
  std::string why = reason.empty() ? "no display to open a window on" : "cannot open a window (" + reason + ")";
  std::fprintf(stderr, "twinpix: %s; without a display run: twinpix --headless [--script FILE]\n", why.c_str());
}

// "KEY=VALUE" typed by the key registry. Empty on success, else the reason.
std::string StorePref(const std::string& assignment, const PrefTypeLookup& typeOf) {
  size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return "--pref wants KEY=VALUE, got \"" + assignment + "\"";
  std::string key = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  auto type = typeOf ? typeOf(key) : std::nullopt;
  if (!type) return "unknown preference key \"" + key + "\"";
  if (*type == PrefType::Int) {
    int v = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || ptr != value.data() + value.size() || value.empty())
      return "preference " + key + " takes a whole number, got \"" + value + "\"";
    PlayerPrefs::SetInt(key, v);
  } else {
    PlayerPrefs::SetString(key, value);
  }
  return "";
}

// SIGINT and SIGTERM are taken by the main thread alone: it blocks them before any worker starts,
// so every thread started during the run inherits the block and the kernel keeps a signal pending
// until the loop takes it. Left to the handler, a signal may land on a worker thread, and a
// runtime that defers handlers (ThreadSanitizer) can lose it there when that thread ends.
class SignalGuard {
 public:
  SignalGuard() {
    g_signalled = false;
    sigemptyset(&quitSignals_);
    sigaddset(&quitSignals_, SIGINT);
    sigaddset(&quitSignals_, SIGTERM);
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
    pthread_sigmask(SIG_BLOCK, &quitSignals_, &oldMask_);
  }
  ~SignalGuard() {
    // One that came while quitting asked for what has already happened.
    const timespec now{0, 0};
    while (sigtimedwait(&quitSignals_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }

  // A quit signal has come (taken here without waiting, or caught by a thread from before the run).
  bool Take() {
    const timespec now{0, 0};
    if (sigtimedwait(&quitSignals_, nullptr, &now) > 0) g_signalled = true;
    return g_signalled;
  }
  // For the quit itself: the main thread takes signals through the handler again, so a second one
  // ends the process at once even while a quit handler or a join is slow.
  void DeliverToHandler() { pthread_sigmask(SIG_UNBLOCK, &quitSignals_, nullptr); }

 private:
  sigset_t quitSignals_{}, oldMask_{};
  struct sigaction oldInt_ {}, oldTerm_ {};
};

// Under --fast a frame starts only once the in-process work queued before it has answered (the
// embedded backend, picture stores, file:// reads), and the embedded backend starts what a frame
// queues once that frame is over (FrameGate), so a script reaches the same state at the same game
// time on any machine. Work still held after kFastWaitCapS of real time is logged and no longer
// waited for; a quit signal ends the wait at once.
constexpr double kFastWaitCapS = 5;

#ifdef __EMSCRIPTEN__
extern "C" void twinpix_web_record_frame(double ms);  // the page's frame times, for its tests

// Hands the frame to the browser's loop and never returns: the run's objects stay where they are.
void RunInBrowser(std::function<bool()> frame) {
  static std::function<bool()> s_frame;
  s_frame = std::move(frame);
  emscripten_set_main_loop([] {
    static bool first = true;
    const double start = emscripten_get_now();
    const bool more = s_frame();
    twinpix_web_record_frame(emscripten_get_now() - start);
    if (first) EM_ASM({ Module.twinpixFirstFrame = performance.now(); });
    first = false;
    if (!more) emscripten_cancel_main_loop();
  }, 0, 1);
}
#endif

void WaitForInProcessWork(SignalGuard& signals) {
  using Clk = std::chrono::steady_clock;
  const auto end = Clk::now() + std::chrono::duration_cast<Clk::duration>(std::chrono::duration<double>(kFastWaitCapS));
  while (!PendingWork::WaitIdle(0.05)) {
    if (signals.Take()) return;
    if (Clk::now() >= end) {
      const std::string what = PendingWork::GiveUp();
      if (!what.empty()) Log::Warning("--fast: going on after 5 s still waiting for " + what);
      return;
    }
  }
}

}  // namespace

struct App::Impl {
  std::function<void()> screensHook;
  PrefTypeLookup prefTypes;
};

App::App() : impl_(new Impl()) {}
App::~App() { delete impl_; }

void App::SetScreensHook(std::function<void()> registerScreens) { impl_->screensHook = std::move(registerScreens); }
void App::SetPrefTypes(PrefTypeLookup lookup) { impl_->prefTypes = std::move(lookup); }
void App::SetCategoryHook(std::function<void(const std::string&)> hook) { CategoryHook() = std::move(hook); }

const std::vector<std::string>& App::DefaultStartScreens() {
  static const std::vector<std::string> names{"SplashScreen", "CategorySelection", "Gameplay", "Demo"};
  return names;
}

std::optional<int> App::ParseOptions(int argc, char** argv, AppOptions& o) {
  CLI::App cli{"Twinpix, a find-the-differences puzzle game", "twinpix"};
  // A single-valued option given twice takes the last value, so wrappers can append overrides.
  cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  cli.add_flag("--headless", o.headless, "Run without a window (screenshots still work)");
  cli.add_option("--script", o.script, "JSON-lines input script; - or /dev/stdin reads standard input");
  cli.add_flag("--fast", o.fast,
               "Step the frame time without waiting; each frame first waits for the in-process work queued before "
               "it (default: real-time pace)");
  cli.add_option("--frame-time", o.frameTime, "Seconds per frame")->check(CLI::PositiveNumber);
  std::string screen;
  cli.add_option("--screen", screen, "Headless screen size WxH (default 1080x1920)");
  unsigned long long seed = 0;
  auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random number source");
  cli.add_option("--now", o.now, "Calendar date and time to start at (ISO-8601, UTC)");
  cli.add_option("--data-dir", o.dataDir, "Folder for the preference store and downloaded pictures");
  cli.add_option("--config", o.configFile, "Settings file (TOML)")->check(CLI::ExistingFile);
  // One value per occurrence, every occurrence kept.
  cli.add_option("--set", o.settings, "Override a setting: key=value (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cli.add_option("--pref", o.prefs, "Store a preference before the first screen: KEY=VALUE (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cli.add_flag("--dump-prefs", o.dumpPrefs, "Print every stored preference as JSON and exit");
  cli.add_option("--start-screen", o.startScreen, "Screen to open first");
  cli.add_option("--category", o.category, "Level category to start with");
  cli.add_option("--max-seconds", o.maxSeconds, "Stop after this many seconds of (simulated) real time")
      ->check(CLI::NonNegativeNumber);
  std::string logLevel;
  auto* logLevelOpt = cli.add_option("--log-level", logLevel,
                                     "What the console shows: trace, debug, info, warn, error or off "
                                     "(default: warn in the window, info headless)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = cli.exit(e);
    return rc == 0 ? kOk : kUsage;
  }
  if (*seedOpt) o.seed = seed;
  if (*logLevelOpt) {
    o.logLevel = Log::ParseThreshold(logLevel);
    if (!o.logLevel) {
      PrintError("--log-level wants trace, debug, info, warn, error or off, got \"" + logLevel + "\"");
      return kUsage;
    }
  }
  if (!screen.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 ||
        h <= 0 || w > 16384 || h > 16384) {
      PrintError("--screen wants WxH, got \"" + screen + "\"");
      return kUsage;
    }
    o.screenWidth = w;
    o.screenHeight = h;
  }
  return std::nullopt;
}

int App::Run(int argc, char** argv) {
  AppOptions o;
  if (auto rc = ParseOptions(argc, argv, o)) return *rc;
  return Run(o);
}

int App::Run(const AppOptions& o) {
  // From here on SIGINT and SIGTERM end the run through the quit handlers.
  SignalGuard signals;
  // Captures log lines from the very start, so a script's `wait` sees them all.
  std::unique_ptr<ScriptRunner> script;
  if (!o.script.empty()) script = std::make_unique<ScriptRunner>();

  // Settings.
  try {
    Settings::ResetToDefaults();
    if (!o.configFile.empty()) Settings::LoadFile(o.configFile);
    for (const auto& kv : o.settings) Settings::Override(kv);
  } catch (const std::exception& e) {
    PrintError(e.what());
    return kUsage;
  }

  // Closes the log file (opened below, in the window) after everything else has had its say.
  struct LogFileCloser {
    ~LogFileCloser() { Log::CloseFile(); }
  } logFileCloser;

  // Data folder and the preference store.
  if (!o.dataDir.empty()) Paths::SetDataFolder(o.dataDir);
  try {
    PlayerPrefs::Open(Paths::Combine(Paths::DataFolder(), "prefs.sqlite"));
  } catch (const std::exception& e) {
    PrintError(e.what());
    return kNoDisplay;
  }
  struct PrefsCloser {
    ~PrefsCloser() { PlayerPrefs::Close(); }
  } prefsCloser;
  for (const auto& kv : o.prefs) {
    if (std::string err = StorePref(kv, impl_->prefTypes); !err.empty()) {
      PrintError(err);
      return kUsage;
    }
  }
  // A --pref the store did not keep is a failed run, not a value that only lives in memory.
  if (!o.prefs.empty()) {
    bool landed = PlayerPrefs::Flush(PlayerPrefs::kQuitWaitSeconds);
    std::string refused = PlayerPrefs::WriteError();
    if (!refused.empty() || !landed) {
      PrintError("cannot store --pref: " + (refused.empty() ? "the preference store stays locked" : refused));
      return kNoDisplay;
    }
  }
  if (o.dumpPrefs) {
    PrintLine(PlayerPrefs::DumpJson());
    return kOk;
  }

  if (!o.headless && !HasDisplay()) {
    PrintNoDisplay();
    return kNoDisplay;
  }

  // The log. Headless runs show info on standard error; in the window the console keeps to
  // warnings and errors and the data folder's log file takes every line, in bounded room.
  const LogThreshold console = o.logLevel.value_or(o.headless ? LogThreshold::Info : LogThreshold::Warning);
  Log::SetConsoleThreshold(console);
  if (!o.headless) {
    std::string why;
    if (!Log::OpenFile(Paths::Combine(Paths::DataFolder(), kLogFileName), kLogFileBytes, kLogFiles,
                       std::min(console, LogThreshold::Info), &why))
      Log::Warning("No log file: " + why);
  }

  // Seed and clock; the engine owns real time, which the clock advances with.
  Engine engine;
  if (o.seed) Random::Seed(*o.seed);
  if (!o.now.empty()) {
    Clock::TimePoint t;
    if (!Clock::ParseIso8601(o.now, t)) {
      PrintError("--now wants an ISO-8601 date and time, got \"" + o.now + "\"");
      return kUsage;
    }
    Clock::Set(t);
  }

  // Renderer: a window unless headless.
  Renderer::Options ro;
  ro.headless = o.headless;
  ro.width = o.screenWidth;
  ro.height = o.screenHeight;
  ro.title = "Twinpix";
  // The display paces the window's frames where it can; the loop's own sleep does elsewhere.
  ro.vsync = !o.headless && !o.fast;
  bool started;
  std::string reason;
  {
    // One line for the player when the window cannot open, not the renderer's log lines too.
    LogCapture capture;
    Log::SetConsoleEnabled(false);
    started = Renderer::Init(ro);
    Log::SetConsoleEnabled(true);
    for (const auto& line : capture.Lines())
      if (line.level == LogLevel::Error) reason = line.text;
    if (started)
      for (const auto& line : capture.Lines()) Log::Warning(line.text);
  }
  if (!started) {
    if (o.headless) PrintError("could not start the renderer: " + reason);
    else PrintNoDisplay(reason);
    return kNoDisplay;
  }
  struct RendererCloser {
    ~RendererCloser() { Renderer::Shutdown(); }
  } rendererCloser;

  // Audio: silent when headless or switched off.
  Audio::Init(!o.headless && Settings::GetBool("audio.enabled"));
  struct AudioCloser {
    ~AudioCloser() { Audio::Shutdown(); }
  } audioCloser;

  Resources::SetRoot(Paths::AssetFolder());
  // Headless, picks wait for a script's answer or a dropped file; no chooser opens.
  GalleryPicker::Reset();
  GalleryPicker::EnableDesktopChooser(!o.headless);
  Ui::Install();

  // Screens.
  if (impl_->screensHook) impl_->screensHook();
  if (!o.category.empty()) {
    if (CategoryHook()) CategoryHook()(o.category);
    else Log::Warning("--category " + o.category + " ignored: this build has no categories");
  }
  std::string start = o.startScreen;
  if (start.empty()) {
    for (const auto& name : DefaultStartScreens())
      if (SceneManager::IsRegistered(name)) {
        start = name;
        break;
      }
  }
  if (start.empty() || !SceneManager::IsRegistered(start)) {
    PrintError(start.empty() ? "no screen to start on" : "unknown screen \"" + start + "\"");
    return kUsage;
  }

  if (script) {
    ScriptRunner::Hooks hooks;
    hooks.screenshot = [](const std::string& file) { return Renderer::SaveScreenshot(file); };
    script->SetHooks(std::move(hooks));
    if (!script->Open(o.script)) return kUsage;
  }

  Log::Info("Twinpix " + Settings::GetString("app.version") + " starting on " + start +
            (o.headless ? " (headless)" : ""));
  SceneManager::LoadScene(start);
  // Built now, not at the end of the first frame, so the first frame presented shows it.
  engine.LoadPendingScreen();

  // The loop. Quit paths: window closed, Application::Quit (script `quit` included), SIGINT, SIGTERM.
  using Clk = std::chrono::steady_clock;
  const auto frame = std::chrono::duration_cast<Clk::duration>(std::chrono::duration<double>(o.frameTime));
  auto last = Clk::now();
  auto next = last + frame;
  double realTime = 0;
  bool firstFrame = true;
#ifdef __EMSCRIPTEN__
  // In the page the browser calls one frame at a time; the body is the loop's own.
  constexpr bool kBrowserPaced = true;
  auto frameStep = [&]() -> bool { do {
#else
  constexpr bool kBrowserPaced = false;
  while (true) {
#endif
    if (signals.Take()) {
      Log::Info("Quit signal received");
      break;
    }
    if (Application::isQuitting()) break;
    if (!Renderer::PumpEvents()) break;
    double dt = o.frameTime;
    if (!o.fast && !firstFrame) {
      auto nowT = Clk::now();
      dt = std::min(std::chrono::duration<double>(nowT - last).count(), 0.25);
      last = nowT;
    }
    if (firstFrame) last = Clk::now();
    firstFrame = false;
    if (o.fast) {
      WaitForInProcessWork(signals);
      FrameGate::Close();
    }
    const auto tickStart = Clk::now();
    const uint64_t presentedBefore = Renderer::presentedFrames();
    engine.Tick(dt);
    realTime += dt;
    if (script) script->Step(realTime);
    if (o.fast) FrameGate::Open();
    if (o.maxSeconds > 0 && realTime >= o.maxSeconds) {
      Log::Warning("Stopping after --max-seconds " + std::to_string(o.maxSeconds));
      break;
    }
    if (!o.fast && !kBrowserPaced) {
      auto nowT = Clk::now();
      if (Renderer::vsync() && Renderer::presentedFrames() != presentedBefore) {
        // The present waited for the display's refresh: a sleep on top would beat against it.
        // Only a present that came back at once (a display that does not wait) is slept after.
        auto floor = tickStart + frame - std::chrono::milliseconds(4);
        if (floor > nowT) std::this_thread::sleep_until(floor);
        next = Clk::now() + frame;
      } else {
        // Nothing presented (an unchanged frame, headless) or no vsync: sleep to the frame time.
        if (next > nowT) std::this_thread::sleep_until(next);
        next = std::max(next + frame, Clk::now() - frame);
      }
    }
#ifdef __EMSCRIPTEN__
    return true; } while (false); return false; };
  RunInBrowser(frameStep);
#else
  }
#endif

  // Quit handlers, then the store saved; then the objects go with the engine.
  signals.DeliverToHandler();
  engine.Shutdown();
  Ui::Uninstall();
  engine.UnloadAll();
  return kOk;
}
