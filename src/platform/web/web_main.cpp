// The page's start: the data folder comes up from IndexedDB first, then the game's own main()
// runs with the arguments the page gives it. Its frame loop is the browser's from then on.
//
// Handing the loop to the browser leaves the run by a JavaScript exception, and the stack pointer
// comes back above the run's frames: the next call would write over the run's objects. So the
// run starts on a stack of its own, which nothing uses after it has handed over its loop.
#include <emscripten/emscripten.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

int twinpix_game_main(int argc, char** argv);

namespace {
std::atomic<bool> g_fsReady{false};

constexpr size_t kRunStackBytes = size_t{8} << 20;

void Boot() {
  if (!g_fsReady.load()) return;
  emscripten_cancel_main_loop();
  static char* runStack = static_cast<char*>(std::malloc(kRunStackBytes));
  EM_ASM({
    var outer = stackSave();
    stackRestore($0);
    try {
      Module['_twinpix_web_run']();
    } finally {
      stackRestore(outer);
    }
  }, reinterpret_cast<uintptr_t>(runStack + kRunStackBytes) & ~uintptr_t{15});
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void twinpix_web_run() {
  static std::vector<std::string> args;
  static std::vector<char*> argv;
  args.clear();
  args.push_back("twinpix");
  const int n = EM_ASM_INT({ return (Module.twinpixArgs || []).length; });
  for (int i = 0; i < n; ++i) {
    char* a = reinterpret_cast<char*>(EM_ASM_INT({ return allocateUTF8(String(Module.twinpixArgs[$0])); }, i));
    args.emplace_back(a);
    free(a);
  }
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  twinpix_game_main(static_cast<int>(args.size()), argv.data());
}

extern "C" EMSCRIPTEN_KEEPALIVE void twinpix_web_fs_ready() { g_fsReady.store(true); }

int main() {
  EM_ASM({ twinpixMountData(); });
  emscripten_set_main_loop(Boot, 0, 1);
  return 0;
}
