/*
 * Feeds scripted input to the engine and answers queries about it. Lines come from a file, AddLine
 * or a standard input thread into `incoming_`, the queue that `mutex_` guards. Step moves them
 * out, parses them into `pending_` and runs the front command once its time has come. Execute
 * either acts at once, through InputQueue, Emit or the engine, or leaves one Action in `action_`
 * that later Step calls advance; nothing behind it runs until it is done. Bad lines and failed
 * commands are logged with their line number and skipped.
 */
#include "platform/app/script_runner.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/screen.h"
#include "platform/gallery/gallery_picker.h"
#include "platform/storage/prefs.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// `args` holds the whole JSON object of the line, `do` and `at` included, so Execute looks up its
// parameters by key there.
struct ScriptRunner::Command {
  int line = 0;
  double at = 0;
  std::string op;
  json args;
};

// A command that spans frames: a tap's release, a drag, a pinch, a wait.
struct ScriptRunner::Action {
  // DoneGoOn lets Step run further commands in the same call; DoneNextFrame ends the call, so the
  // event just queued gets a frame of its own before the next command.
  enum class Result { Running, DoneGoOn, DoneNextFrame };
  virtual ~Action() = default;
  virtual Result Advance(double now) = 0;
};

namespace {

// Empty parts are dropped, so "/a//b/" gives "a" and "b". The parts are views into `s`, whose
// characters must outlive them.
std::vector<std::string_view> SplitPath(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t slash = s.find('/', start);
    if (slash == std::string_view::npos) slash = s.size();
    if (slash > start) parts.push_back(s.substr(start, slash - start));
    // At the last part `slash` is s.size(), which puts `start` one past it and ends the loop.
    start = slash + 1;
  }
  return parts;
}

// One pass over the path, keeping every pattern position reachable so far: time grows with the
// pattern's length times the path's, however many "**" the pattern holds (trying each split of
// the path for each "**" in turn grows exponentially).
bool MatchParts(const std::vector<std::string_view>& pat, const std::vector<std::string_view>& path) {
  std::vector<char> reach(pat.size() + 1, 0), next(pat.size() + 1, 0);
  // A "**" may also match no level: what reaches it reaches the part after it.
  auto skipEmpty = [&](std::vector<char>& r) {
    // Going upwards lets a run of several "**" carry through in a single pass.
    for (size_t i = 0; i < pat.size(); ++i)
      if (r[i] && pat[i] == "**") r[i + 1] = 1;
  };
  reach[0] = 1;
  skipEmpty(reach);
  for (std::string_view part : path) {
    // After the swap below, `next` holds the positions of an earlier level; left in place they
    // would give false matches.
    std::fill(next.begin(), next.end(), 0);
    for (size_t i = 0; i < pat.size(); ++i) {
      // A part is compared whole: "*" stands for a level only when it is the entire part, so
      // "Hint*" matches just an object of that literal name.
      if (!reach[i]) continue;
      if (pat[i] == "**") next[i] = 1;  // takes this level and may take more
      else if (pat[i] == "*" || pat[i] == part) next[i + 1] = 1;
    }
    skipEmpty(next);
    reach.swap(next);
  }
  // The whole pattern must be used up by the whole path; a match on a leading piece does not
  // count.
  return reach[pat.size()] != 0;
}

// Depth first, parent before children, so of several matches the one nearest the top of its branch
// wins. An inactive object ends the search of its whole subtree. `path` holds the names from the
// root down to `go` and is handed back as it came.
GameObject* FindIn(GameObject* go, const std::vector<std::string_view>& pat, std::vector<std::string_view>& path) {
  if (!go->activeInHierarchy()) return nullptr;
  path.push_back(go->name());
  GameObject* found = MatchParts(pat, path) ? go : nullptr;
  // `!found` stops the siblings after the first hit, yet control still reaches the pop_back that
  // restores `path`.
  for (size_t i = 0; !found && i < go->children().size(); ++i) found = FindIn(go->children()[i].get(), pat, path);
  path.pop_back();
  return found;
}

// The scale factor of the first root canvas in the loaded screens: reference pixels are its units.
float RootScale() {
  // Only a positive scale is accepted, and 1 stands in when there is none, because callers divide
  // by the result.
  for (GameObject* root : LoadedRootObjects()) {
    for (Canvas* c : root->GetComponentsInChildren<Canvas>(true)) {
      if (c->isRootCanvas() && c->scaleFactor() > 0) return c->scaleFactor();
    }
  }
  return 1;
}

// Takes [540, 960] as well as {"x": 540, "y": 960}. Other keys in the object are ignored, so a
// command's own arguments can be passed whole. On false, `out` is left untouched.
bool ReadPoint(const json& v, Vector2& out) {
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }
  if (v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number()) {
    out = {v["x"].get<float>(), v["y"].get<float>()};
    return true;
  }
  return false;
}

// A value of the wrong type counts as absent and gives the default without an error: "duration":
// "2" as a string reads as `def`.
double Number(const json& args, const char* key, double def) {
  auto it = args.find(key);
  return it != args.end() && it->is_number() ? it->get<double>() : def;
}

// Absent, not a string and empty all come back as "", which is why callers test only for empty.
std::string String(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void ScriptError(int line, const std::string& what) { Log::Error("script line " + std::to_string(line) + ": " + what); }

// Hundredths of a reference pixel are plenty, and keep float noise out of the output.
double Round(float v) { return std::round(static_cast<double>(v) * 100) / 100; }

// Recurses through inactive objects too, marking them by `active`, unlike FindIn, which skips
// them. The ordered JSON type keeps the keys in the order they are set here.
ordered_json Node(GameObject* go) {
  ordered_json n;
  n["name"] = go->name();
  n["path"] = go->Path();
  n["active"] = go->activeInHierarchy();
  if (go->transform().isRect()) {
    // Reads the corners as they are now, so the canvases must be up to date; TreeJson sees to that
    // once for the whole tree.
    Rect r = ScriptRunner::ReferenceRect(go);
    n["rect"] = {{"x", Round(r.x)}, {"y", Round(r.y)}, {"w", Round(r.width)}, {"h", Round(r.height)}};
  }
  if (auto* img = go->GetComponent<Image>())
    n["sprite"] = img->sprite ? ordered_json(img->sprite->name) : ordered_json(nullptr);
  if (auto* txt = go->GetComponent<Text>()) n["text"] = txt->text;
  // Set even without children, so a leaf carries an empty array and not a missing key.
  ordered_json children = ordered_json::array();
  for (auto& c : go->children()) children.push_back(Node(c.get()));
  n["children"] = std::move(children);
  return n;
}

// Press on this frame, release on the next.
class TapAction : public ScriptRunner::Action {
 public:
  // The press is queued on construction, inside Execute; the first Advance comes with the next
  // Step, which puts a frame between press and release.
  explicit TapAction(Vector2 screen) : p_(screen) { InputQueue::MouseDown(p_); }
  Result Advance(double) override {
    InputQueue::MouseUp(p_);
    return Result::DoneNextFrame;
  }

 private:
  Vector2 p_;
};

// Press at `from`, move every frame towards `to` over the duration, release at `to`.
class DragAction : public ScriptRunner::Action {
 public:
  // `start` and `duration` are in the seconds of Step's clock, the points in screen pixels.
  DragAction(Vector2 from, Vector2 to, double start, double duration)
      : from_(from), to_(to), start_(start), duration_(duration) {
    InputQueue::MouseDown(from_);
  }
  Result Advance(double now) override {
    // The release waits one Step after the last move, so the end position is seen with the button
    // still down. Even a drag of zero duration takes three Steps: press, move, release.
    if (arrived_) {
      InputQueue::MouseUp(to_);
      return Result::DoneNextFrame;
    }
    // A drag begun at 2.0 with duration 0.3 is at f = 0.5 when now is 2.15, halfway between the
    // points. A duration of zero or less jumps to the end and avoids the division.
    double f = duration_ > 0 ? std::clamp((now - start_) / duration_, 0.0, 1.0) : 1.0;
    InputQueue::MouseMove(from_ + (to_ - from_) * static_cast<float>(f));
    arrived_ = f >= 1;
    return Result::Running;
  }

 private:
  Vector2 from_, to_;
  double start_, duration_;
  bool arrived_ = false;
};

// Two touches either side of a centre, their distance going from one spread to another.
class PinchAction : public ScriptRunner::Action {
 public:
  // The spreads are distances in screen pixels; Execute has already multiplied them by the canvas
  // scale.
  PinchAction(Vector2 centre, float from, float to, double start, double duration)
      : c_(centre), from_(from), to_(to), start_(start), duration_(duration) {
    InputQueue::TouchDown(0, Finger(0, from_));
    InputQueue::TouchDown(1, Finger(1, from_));
  }
  Result Advance(double now) override {
    // As in a drag, both fingers rest at the final spread for one Step before they lift.
    if (arrived_) {
      InputQueue::TouchUp(0, Finger(0, to_));
      InputQueue::TouchUp(1, Finger(1, to_));
      return Result::DoneNextFrame;
    }
    double f = duration_ > 0 ? std::clamp((now - start_) / duration_, 0.0, 1.0) : 1.0;
    float spread = from_ + (to_ - from_) * static_cast<float>(f);
    InputQueue::TouchMove(0, Finger(0, spread));
    InputQueue::TouchMove(1, Finger(1, spread));
    arrived_ = f >= 1;
    return Result::Running;
  }

 private:
  // The fingers lie on a horizontal line: a spread of 200 puts finger 0 at 100 left of the centre
  // and finger 1 at 100 right of it.
  Vector2 Finger(int i, float spread) const { return c_ + Vector2(i == 0 ? -spread / 2 : spread / 2, 0); }
  Vector2 c_;
  float from_, to_;
  double start_, duration_;
  bool arrived_ = false;
};

// Holds the script until the captured log contains the text or the deadline passes. It keeps a
// reference to the runner's capture, which is declared before `action_` and so is destroyed after
// it.
class WaitAction : public ScriptRunner::Action {
 public:
  WaitAction(const LogCapture& capture, std::string text, double deadline, int line)
      : capture_(capture), text_(std::move(text)), deadline_(deadline), line_(line) {}
  Result Advance(double now) override {
    // Checked before the deadline, so text that arrives in the very Step the time runs out still
    // counts as found.
    if (capture_.Contains(text_)) return Result::DoneGoOn;
    if (now >= deadline_) {
      // A timeout is logged but does not stop the script; the commands behind the wait still run.
      ScriptError(line_, "wait for \"" + text_ + "\" timed out");
      return Result::DoneGoOn;
    }
    return Result::Running;
  }

 private:
  const LogCapture& capture_;
  std::string text_;
  double deadline_;
  int line_;
};

}  // namespace

// ---------------------------------------------------------------- helpers

bool ScriptRunner::PathMatches(std::string_view pattern, std::string_view path) {
  return MatchParts(SplitPath(pattern), SplitPath(path));
}

GameObject* ScriptRunner::FindByPath(const std::string& pattern) {
  auto pat = SplitPath(pattern);
  // An empty pattern, or one of slashes alone, finds nothing.
  if (pat.empty()) return nullptr;
  std::vector<std::string_view> path;
  for (GameObject* root : LoadedRootObjects())
    if (GameObject* found = FindIn(root, pat, path)) return found;
  return nullptr;
}

// With scale 2 and a screen 1920 high, reference (100, 50) becomes (200, 1820): scaled first, then
// flipped, since screen y counts from the bottom.
Vector2 ScriptRunner::ReferenceToScreen(Vector2 r) {
  float sf = RootScale();
  return {r.x * sf, static_cast<float>(Screen::height()) - r.y * sf};
}

// The exact inverse: (200, 1820) flips to 100 from the top, and dividing by 2 gives (100, 50)
// again.
Vector2 ScriptRunner::ScreenToReference(Vector2 s) {
  float sf = RootScale();
  return {s.x / sf, (static_cast<float>(Screen::height()) - s.y) / sf};
}

// Does not refresh the layout itself; call EventSystem::UpdateCanvases first, as TreeJson and
// Execute do.
Rect ScriptRunner::ReferenceRect(GameObject* go) {
  Vector2 mn, mx;
  go->transform().GetWorldCorners(mn, mx);
  Vector2 a = EventSystem::WorldToScreen(Vector3(mn)), b = EventSystem::WorldToScreen(Vector3(mx));
  // Sorted again after the conversion, so the size stays positive whichever way the corners come
  // out.
  Vector2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
  // Screen y grows upwards, so the top edge is the larger y.
  Vector2 topLeft = ScreenToReference({lo.x, hi.y});
  float sf = RootScale();
  return {topLeft.x, topLeft.y, (hi.x - lo.x) / sf, (hi.y - lo.y) / sf};
}

std::string ScriptRunner::TreeJson() {
  EventSystem::UpdateCanvases();
  ordered_json roots = ordered_json::array();
  for (GameObject* root : LoadedRootObjects()) roots.push_back(Node(root));
  ordered_json out;
  out["screen"] = Engine::Exists() ? SceneManager::GetActiveScene().name() : "";
  out["tree"] = std::move(roots);
  // An indent of -1 keeps the output on one line, and `replace` substitutes bytes that are not
  // valid UTF-8, where the default handler would throw.
  return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// ---------------------------------------------------------------- runner

ScriptRunner::ScriptRunner() = default;

// The flag must be set before the join, or the join could wait for as long as standard input stays
// open. A std::thread destroyed while still joinable would end the program.
ScriptRunner::~ScriptRunner() {
  stopReader_ = true;
  if (reader_.joinable()) reader_.join();
}

void ScriptRunner::SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

// A file is read to its end here; standard input is left to a thread so that Step never blocks on
// it. Open standard input once per runner: assigning over a running std::thread ends the program.
bool ScriptRunner::Open(const std::string& source) {
  if (source == "-" || source == "/dev/stdin") {
    reader_ = std::thread([this] { ReaderLoop(STDIN_FILENO); });
    return true;
  }
  std::ifstream in(source);
  if (!in) {
    Log::Error("script: cannot read " + source);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) AddLine(line);
  CloseInput();
  return true;
}

void ScriptRunner::AddLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The number is taken under the same lock as the push, so numbers follow queue order. Blank
  // lines are counted too, which keeps error messages in step with the file.
  incoming_.emplace_back(nextLine_++, line);
}

void ScriptRunner::CloseInput() { inputClosed_ = true; }

// Polls so the thread can be stopped while standard input stays open.
void ScriptRunner::ReaderLoop(int fd) {
  // Holds the unfinished tail between reads, as a read may stop inside a line or bring several:
  // "a\nb" hands over "a" and keeps "b".
  std::string partial;
  char buf[4096];
  while (!stopReader_) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms timeout bounds how long the destructor waits for this loop to see `stopReader_`.
    int r = poll(&p, 1, 50);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero is the end of the input, a negative value an error that a retry would not cure.
    if (n <= 0) break;
    partial.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = partial.find('\n')) != std::string::npos) {
      AddLine(partial.substr(0, nl));
      partial.erase(0, nl + 1);
    }
  }
  // The last line may lack its newline.
  if (!partial.empty()) AddLine(partial);
  // Set after the last AddLine: finished() takes a closed input to mean that no more lines will
  // come.
  inputClosed_ = true;
}

void ScriptRunner::PullLines() {
  std::deque<std::pair<int, std::string>> lines;
  {
    // The lock covers just the swap; parsing happens outside it, so the reader is not held up.
    std::lock_guard<std::mutex> lock(mutex_);
    lines.swap(incoming_);
  }
  for (auto& [number, text] : lines) {
    // getline and the reader split at '\n' only, so a file with CRLF line ends leaves the '\r'
    // here.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    // With exceptions off, a syntax error yields a discarded value, tested on the next line.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      ScriptError(number, "not a JSON object");
      continue;
    }
    auto op = j.find("do");
    if (op == j.end() || !op->is_string()) {
      ScriptError(number, "no \"do\" command");
      continue;
    }
    auto cmd = std::make_unique<Command>();
    cmd->line = number;
    cmd->op = op->get<std::string>();
    // A missing or non-numeric `at` becomes 0, which makes the command due as soon as it reaches
    // the front.
    cmd->at = Number(j, "at", 0);
    // Must come last, since `op` points into `j`.
    cmd->args = std::move(j);
    pending_.push_back(std::move(cmd));
  }
}

bool ScriptRunner::finished() const {
  // `inputClosed_` is read before `incoming_`: once it is seen set, the reader has queued its last
  // line, so an empty queue really is the end.
  if (!inputClosed_ || action_ || !pending_.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return incoming_.empty();
}

void ScriptRunner::Step(double now) {
  PullLines();
  // A running action gets one Advance per Step and blocks everything behind it until it is done.
  if (action_) {
    auto r = action_->Advance(now);
    if (r == Action::Result::Running) return;
    action_.reset();
    if (r == Action::Result::DoneNextFrame) return;
  }
  // Only the front is looked at, so line order wins over `at`: a line due at 1 behind one due at 3
  // runs at 3. The small tolerance absorbs rounding in a summed frame time, such as 1.4999999999
  // for 1.5.
  while (!pending_.empty() && pending_.front()->at <= now + 1e-9) {
    auto cmd = std::move(pending_.front());
    pending_.pop_front();
    Execute(*cmd, now);
    // A wait is tested at once, so text already logged costs no frame and the script goes on in
    // this Step.
    if (cmd->op == "wait" && action_) {
      auto r = action_->Advance(now);
      if (r == Action::Result::Running) return;
      action_.reset();
      continue;
    }
    // A tap, drag or pinch ends the Step so its press gets a frame; after a quit, the remaining
    // commands stay unrun in this call. Instant commands such as `key` or `log` fall through to
    // the next one.
    if (action_ || cmd->op == "quit" || Application::isQuitting()) return;
  }
}

void ScriptRunner::Emit(const std::string& line) {
  // The hook receives the line without its newline.
  if (hooks_.out) {
    hooks_.out(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed line by line, so a program reading through a pipe sees the answer before it sends its
  // next command.
  std::fflush(stdout);
}

void ScriptRunner::Execute(const Command& c, double now) {
  const json& a = c.args;
  // Where a pointer command acts: x,y or the centre of the object at `path`.
  auto target = [&](Vector2& screen) -> bool {
    // A `path` takes precedence over x and y; one that is not a string reads as empty and ends in
    // the error below.
    if (a.contains("path")) {
      std::string path = String(a, "path");
      // Earlier commands or game code may have changed the layout since the last update, and the
      // point is computed from the corners.
      EventSystem::UpdateCanvases();
      GameObject* go = FindByPath(path);
      if (!go) {
        ScriptError(c.line, "no active object matches \"" + path + "\"");
        return false;
      }
      // Objects without a rectangle have no corners to take a centre from, so their position is
      // used.
      if (!go->transform().isRect()) {
        screen = EventSystem::WorldToScreen(go->transform().position());
        return true;
      }
      Rect r = ReferenceRect(go);
      screen = ReferenceToScreen(r.center());
      return true;
    }
    Vector2 ref;
    if (!ReadPoint(a, ref)) {
      ScriptError(c.line, c.op + " needs x and y or a path");
      return false;
    }
    screen = ReferenceToScreen(ref);
    return true;
  };

  const std::string& op = c.op;
  Vector2 p;
  if (op == "tap") {
    if (target(p)) action_ = std::make_unique<TapAction>(p);
  } else if (op == "press") {
    // A lone press leaves the button down until the script sends a `release`; nothing lifts it
    // automatically.
    if (target(p)) InputQueue::MouseDown(p);
  } else if (op == "release") {
    if (target(p)) InputQueue::MouseUp(p);
  } else if (op == "move") {
    if (target(p)) InputQueue::MouseMove(p);
  } else if (op == "drag") {
    Vector2 from, to;
    // An absent key becomes JSON null, which ReadPoint refuses.
    if (!ReadPoint(a.value("from", json()), from) || !ReadPoint(a.value("to", json()), to)) {
      ScriptError(c.line, "drag needs \"from\" and \"to\" points");
      return;
    }
    action_ = std::make_unique<DragAction>(ReferenceToScreen(from), ReferenceToScreen(to), now,
                                           Number(a, "duration", 0.3));
  } else if (op == "pinch") {
    Vector2 centre;
    if (!ReadPoint(a, centre) || !a.contains("from") || !a.contains("to") || !a["from"].is_number() ||
        !a["to"].is_number()) {
      ScriptError(c.line, "pinch needs x, y, from and to");
      return;
    }
    // Distances need the scale but not the flip: a spread of 200 at scale 2 is 400 screen pixels.
    float sf = RootScale();
    action_ = std::make_unique<PinchAction>(ReferenceToScreen(centre), a["from"].get<float>() * sf,
                                            a["to"].get<float>() * sf, now, Number(a, "duration", 0.3));
  } else if (op == "wheel") {
    Vector2 ref;
    // The point is optional; when given, the pointer moves there before the wheel event is queued.
    if (ReadPoint(a, ref)) InputQueue::MouseMove(ReferenceToScreen(ref));
    InputQueue::Wheel(static_cast<float>(Number(a, "delta", 0)));
  } else if (op == "pick" || op == "drop") {
    // pick: the answer of the next gallery pick; drop: a file dropped onto the window.
    std::string file = String(a, "file");
    if (file.empty()) ScriptError(c.line, op + " needs \"file\"");
    else if (op == "pick") GalleryPicker::AnswerNext(file);
    else InputQueue::DropFile(file);
  } else if (op == "text") {
    InputQueue::Text(String(a, "text"));
  } else if (op == "key") {
    std::string key = String(a, "key");
    if (key.empty()) ScriptError(c.line, "key needs \"key\"");
    else InputQueue::Key(key);
  } else if (op == "screenshot") {
    std::string file = String(a, "file");
    if (file.empty()) ScriptError(c.line, "screenshot needs \"file\"");
    else if (!hooks_.screenshot) ScriptError(c.line, "screenshots are not available");
    else if (!hooks_.screenshot(file)) ScriptError(c.line, "screenshot " + file + " failed");
  } else if (op == "prefs") {
    Emit(PlayerPrefs::DumpJson());
  } else if (op == "tree") {
    Emit(TreeJson());
  } else if (op == "foreground" || op == "background") {
    Engine::Current().SetForeground(op == "foreground");
  } else if (op == "log") {
    // Going through JSON escapes quotes and newlines in the text, so the output remains one line.
    json j;
    j["log"] = String(a, "text");
    Emit(j.dump(-1, ' ', false, json::error_handler_t::replace));
  } else if (op == "wait") {
    std::string text = String(a, "text");
    if (text.empty()) {
      ScriptError(c.line, "wait needs \"text\"");
      return;
    }
    // The timeout runs from the moment the command starts, not from its `at`: begun at 3 with the
    // default of 10, it gives up at 13.
    action_ = std::make_unique<WaitAction>(capture_, text, now + Number(a, "timeout", 10), c.line);
  } else if (op == "quit") {
    Application::Quit();
  } else {
    // A misspelt command costs only its own line.
    ScriptError(c.line, "unknown command \"" + op + "\"");
  }
}
