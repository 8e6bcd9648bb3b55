// twinpix-intro: draws the splash screen's intro clip and encodes it into one MP4 file. The
// output depends on nothing but this program, so every build makes the same bytes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "canvas.h"
#include "encoder.h"
#include "intro_frames.h"

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: twinpix-intro --out <file.mp4>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(out).parent_path(), ec);
  // Written beside the target and moved over it, so a failed run leaves no half file behind.
  const std::string part = out + ".part.mp4";
  try {
    ClipEncoder encoder(part, intro::kWidth, intro::kHeight, intro::kFps);
    for (int i = 0; i < intro::kFrames; ++i) {
      Canvas c(intro::kWidth, intro::kHeight);
      intro::DrawFrame(c, i);
      encoder.Add(c.surface());
    }
    encoder.Finish();
  } catch (const std::exception& e) {
    fs::remove(part, ec);
    std::fprintf(stderr, "twinpix-intro: %s: %s\n", out.c_str(), e.what());
    return 1;
  }
  fs::rename(part, out, ec);
  if (ec) {
    std::fprintf(stderr, "twinpix-intro: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("twinpix-intro: wrote %s (%d frames)\n", out.c_str(), intro::kFrames);
  return 0;
}
