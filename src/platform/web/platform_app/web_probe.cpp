// What a browser test asks the page from outside: where an object is on the canvas (by the same
// paths the game's scripts use), the object tree, and how long the frames took. Called from the
// page's JavaScript on the main thread, between frames.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/script_runner.h"
#include "platform/core/object.h"
#include "platform/core/screen.h"
#include "platform/ui/ui.h"

namespace {
std::string g_answer;
std::vector<double> g_frameMs;
}  // namespace

extern "C" {

// The frame loop's wrapper records each frame's time here.
void twinpix_web_record_frame(double ms) {
  if (g_frameMs.size() < 100000) g_frameMs.push_back(ms);
}

// {"x","y","w","h"}: the centre of the first active object matching `pattern` in screen pixels
// (bottom-left, y up) and the screen's size; "" when none matches.
EMSCRIPTEN_KEEPALIVE const char* twinpix_web_find(const char* pattern) {
  g_answer.clear();
  EventSystem::UpdateCanvases();
  GameObject* go = ScriptRunner::FindByPath(pattern);
  if (!go) return g_answer.c_str();
  Vector2 at = go->transform().isRect() ? ScriptRunner::ReferenceToScreen(ScriptRunner::ReferenceRect(go).center())
                                        : EventSystem::WorldToScreen(go->transform().position());
  g_answer = nlohmann::json{{"x", at.x}, {"y", at.y}, {"w", Screen::width()}, {"h", Screen::height()}}.dump();
  return g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* twinpix_web_tree() {
  g_answer = ScriptRunner::TreeJson();
  return g_answer.c_str();
}

// {"frames","mean_ms","p50_ms","p95_ms"} of the frames since the last call, which starts afresh.
EMSCRIPTEN_KEEPALIVE const char* twinpix_web_frame_stats() {
  std::vector<double> v;
  v.swap(g_frameMs);
  nlohmann::json out{{"frames", v.size()}};
  if (!v.empty()) {
    double sum = 0;
    for (double x : v) sum += x;
    std::sort(v.begin(), v.end());
    out["mean_ms"] = sum / static_cast<double>(v.size());
    out["p50_ms"] = v[v.size() / 2];
    out["p95_ms"] = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(v.size() * 0.95)) - 1)];
  }
  g_answer = out.dump();
  return g_answer.c_str();
}
}
