#pragma once
// Scripted input for end-to-end runs: JSON lines such as
//   {"at": 1.5, "do": "tap", "x": 540, "y": 960}
//   {"at": 2, "do": "tap", "path": "**/HintButton"}
// `at` is seconds since the first frame. Commands run in line order, each once its time has come
// and the one before it has finished (a tap, drag or pinch spans frames; `wait` holds the script).
// Points are reference pixels: canvas units of the root canvas, origin top-left, y down.
//
// Standard output carries only what `prefs`, `tree` and `log` print, one JSON line each; errors
// (with the line number) go to the log, and the script goes on.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/math_types.h"

class GameObject;

class ScriptRunner {
 public:
  struct Hooks {
    // Writes a PNG of the current screen; false on failure.
    std::function<bool(const std::string& file)> screenshot;
    // One line for standard output (default: stdout, flushed).
    std::function<void(const std::string& line)> out;
  };

  // Starts capturing log lines at once, so `wait` sees lines logged before it runs.
  ScriptRunner();
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  void SetHooks(Hooks hooks);
  // Reads a script file, or standard input for "-" and "/dev/stdin" (lines are taken as they
  // arrive). False, with an error logged, when the file cannot be read.
  bool Open(const std::string& source);
  // Appends one line, as if read from the script (tests).
  void AddLine(const std::string& line);
  // Marks the end of the lines given by AddLine.
  void CloseInput();

  // Runs what is due at `now` (seconds since the first frame). Call once after every frame.
  void Step(double now);
  // Every line has been read and run.
  bool finished() const;

  // Slash-separated names; "*" matches one level, "**" any number of levels (none included).
  static bool PathMatches(std::string_view pattern, std::string_view path);
  // The first object, in tree order over the loaded screens, that is active in the hierarchy and
  // whose path matches.
  static GameObject* FindByPath(const std::string& pattern);
  // Reference pixels (top-left, y down) <-> screen pixels (bottom-left, y up).
  static Vector2 ReferenceToScreen(Vector2 reference);
  static Vector2 ScreenToReference(Vector2 screen);
  // The object's screen rectangle in reference pixels: x, y of the top-left corner, width, height.
  static Rect ReferenceRect(GameObject* go);
  // {"screen": active screen name, "tree": [nodes]}: name, path, active, children, and rect,
  // sprite, text where they apply.
  static std::string TreeJson();

 // Internal: one parsed line, and a command that spans frames.
  struct Command;
  struct Action;

 private:
  void PullLines();
  void Execute(const Command& c, double now);
  void Emit(const std::string& line);
  void ReaderLoop(int fd);

  LogCapture capture_;
  Hooks hooks_;

  // Lines handed over by the standard input reader.
  mutable std::mutex mutex_;
  std::deque<std::pair<int, std::string>> incoming_;
  std::atomic<bool> inputClosed_{false};
  std::atomic<bool> stopReader_{false};
  std::thread reader_;
  int nextLine_ = 1;

  std::deque<std::unique_ptr<Command>> pending_;
  std::unique_ptr<Action> action_;
};
