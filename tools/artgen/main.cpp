// twinpix-art: draws the game's interface art, avatars and theme backgrounds and synthesises its
// sound clips into an asset folder. The output depends on nothing but this program, so every
// build makes the same bytes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "art_generators.h"
#include "sprite_sheet.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: twinpix-art --out <asset folder>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      root = argv[++i];
    else
      return Usage();
  }
  if (root.empty()) return Usage();

  std::error_code ec;
  for (const char* sub : {"ui", "avatars", "themes", "sounds"}) {
    std::filesystem::create_directories(std::filesystem::path(root) / sub, ec);
    if (ec) {
      std::fprintf(stderr, "twinpix-art: cannot create %s/%s: %s\n", root.c_str(), sub,
                   ec.message().c_str());
      return 1;
    }
  }

  auto start = std::chrono::steady_clock::now();
  SpriteSheet sheet(root + "/ui");
  // Independent jobs, one thread each: every file depends only on its own job, so the output
  // does not depend on the order they finish in.
  std::vector<std::function<bool()>> jobs = {
      [&] { return DrawUiShapes(sheet); },
      [&] { return DrawIcons(sheet); },
      [&] { return DrawGameplayArt(sheet); },
      [&] { return DrawMenuArt(sheet); },
      [&] { return DrawCategoryCards(sheet); },
      [&] { return DrawAdBackground(sheet); },
      [&] { return DrawAvatars(root + "/avatars"); },
      [&] { return DrawThemes(root + "/themes"); },
      [&] { return WriteSoundEffects(root + "/sounds"); },
      [&] { return WriteMusic(root + "/sounds"); },
  };
  std::vector<char> ok(jobs.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < jobs.size(); ++i) threads.emplace_back([&, i] { ok[i] = jobs[i](); });
  for (auto& t : threads) t.join();

  bool all = sheet.WriteJson();
  for (char o : ok) all = all && o;
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!all) {
    std::fprintf(stderr, "twinpix-art: some files could not be written under %s\n", root.c_str());
    return 1;
  }
  std::printf("twinpix-art: wrote assets to %s in %.2f s\n", root.c_str(), secs);
  return 0;
}
