// The page's start: the data folder comes up from IndexedDB first, then the game's own main()
// runs with the arguments the page gives it. Its frame loop is the browser's from then on.
#include <emscripten/emscripten.h>

#include <atomic>
#include <string>
#include <vector>

int twinpix_game_main(int argc, char** argv);

namespace {
std::atomic<bool> g_fsReady{false};

void Boot() {
  if (!g_fsReady.load()) return;
  emscripten_cancel_main_loop();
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
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void twinpix_web_fs_ready() { g_fsReady.store(true); }

int main() {
  EM_ASM({ twinpixMountData(); });
  emscripten_set_main_loop(Boot, 0, 1);
  return 0;
}
