#pragma once
// The twinpix program: command line, start-up, the frame loop (window or headless), quit paths.
//
//   App app;
//   app.SetPrefTypes(PrefKeys::TypeOf);
//   app.SetScreensHook(RegisterScreens);
//   return app.Run(argc, argv);
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"

// The preference store's key registry types the --pref values; the game hands it in.
enum class PrefType;  // platform/storage/prefs.h
using PrefTypeLookup = std::function<std::optional<PrefType>(const std::string& key)>;

struct AppOptions {
  bool headless = false;
  std::string script;          // empty: none; "-" or "/dev/stdin": standard input
  bool fast = false;           // step the frame time without waiting
  double frameTime = 1.0 / 60;
  int screenWidth = 1080;      // headless screen size
  int screenHeight = 1920;
  std::optional<unsigned long long> seed;
  std::string now;             // ISO-8601, empty: the system clock
  std::string dataDir;
  std::string configFile;
  std::vector<std::string> settings;  // --set key=value
  std::vector<std::string> prefs;     // --pref KEY=VALUE
  bool dumpPrefs = false;
  std::string startScreen;     // empty: the first registered of the default list
  std::string category;
  double maxSeconds = 0;       // 0: no limit
  // What the console shows; unset: warnings and errors in the window, info too headless.
  std::optional<LogThreshold> logLevel;
};

class App {
 public:
  // Exit codes.
  static constexpr int kOk = 0;
  static constexpr int kNoDisplay = 1;  // also: the window or the run failed
  static constexpr int kUsage = 2;      // bad options, unknown pref keys, unknown screens

  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Registers the game's screens; run once the engine exists, before the start screen loads.
  void SetScreensHook(std::function<void()> registerScreens);
  // Types --pref KEY=VALUE by the key; nullopt refuses the key.
  void SetPrefTypes(PrefTypeLookup lookup);
  // The game's reaction to --category NAME; run after the screens are registered.
  static void SetCategoryHook(std::function<void(const std::string&)> hook);

  // Parses the command line into `out`. Returns nullopt to go on, else the exit code (help
  // printed, or an error on standard error).
  static std::optional<int> ParseOptions(int argc, char** argv, AppOptions& out);

  // Parses, starts up, runs the loop until a quit path and shuts down. Returns the exit code.
  int Run(int argc, char** argv);
  int Run(const AppOptions& options);

  // The screens tried in this order when --start-screen is not given.
  static const std::vector<std::string>& DefaultStartScreens();

 private:
  struct Impl;
  Impl* impl_;
};
