// The real program against a content server that misbehaves on purpose, one way per run: pictures
// whose headers claim gigabytes, damaged pictures, bodies without end or that expand without bound,
// servers that go silent or trickle. The program runs under an address-space limit, so a
// regression fails here instead of taking the machine's memory; every picture must end in a clear
// error, nothing may be stored, and the peak memory must stay small.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/bad_pictures.h"
#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "fixtures/http_test_server.h"

namespace fs = std::filesystem;

namespace {

using game_run::kBinary;
using game_run::kNoDisplay;

constexpr size_t kAddressSpace = size_t{1} << 30;
constexpr long kPeakLimitKb = 300 * 1024;
// A sanitizer maps terabytes of shadow memory and keeps freed blocks for a while: neither the
// limit nor the figure means anything in such a build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// The prefetch from level 248 asks for the four pictures of levels 248 and 249.
constexpr int kFirstLevel = 248;
constexpr int kPictures = 8;

std::vector<std::string> PicturePaths() {
  std::vector<std::string> out;
  for (int level = kFirstLevel; level < 250; ++level)
    for (const char* category : {"Lifestyle", "Anime"})
      for (const char* type : {"Original", "Copy"})
        out.push_back(std::string("/") + category + "/" + type + "/" + std::to_string(level) + ".jpg");
  return out;
}

// Regular files below the data folder's picture folders: what a bad answer must not leave.
std::vector<std::string> StoredPictures(const fs::path& data) {
  std::vector<std::string> out;
  for (const char* category : {"Lifestyle", "Anime"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(data / category, ec); !ec && it != fs::end(it);
         it.increment(ec))
      if (it->is_regular_file()) out.push_back(it->path().string());
  }
  return out;
}

struct Mode {
  const char* id;  // the test's name
  const char* name;
  std::function<void(HttpTestServer&, const std::string& path)> serve;
  std::string error;  // what every "Error downloading image: " line holds
  std::vector<std::string> settings;
};

std::vector<Mode> Modes() {
  using bad_pictures::AsString;
  return {
      {"JpegClaimingHugeSize", "progressive jpeg claiming 60000x60000",
       [](HttpTestServer& s, const std::string& p) {
         s.SetFile(p, AsString(bad_pictures::JpegClaiming(60000, 60000, true)));
       },
       "JPEG decode failed: picture of 60000x60000 pixels is larger than 16777216 pixels"},
      {"PngClaimingHugeSize", "png claiming 16384x16384",
       [](HttpTestServer& s, const std::string& p) { s.SetFile(p, AsString(bad_pictures::PngClaiming(16384, 16384))); },
       "PNG decode failed: picture of 16384x16384 pixels is larger than 16777216 pixels"},
      // Only a decode sees damage inside the data: kept as served, such a picture is stored by
      // the walk and replaced when it is first shown (ImageDownloaderTest).
      {"DamagedJpeg", "jpeg cut in the middle of its scan, decoded to be stored as PNG",
       [](HttpTestServer& s, const std::string& p) { s.SetFile(p, AsString(bad_pictures::HalfJpegWithEnd(512, 512))); },
       "JPEG decode failed: Corrupt JPEG data", {"content.store_original_bytes=false"}},
      {"LargeBody", "12 MB body", [](HttpTestServer& s, const std::string& p) { s.SetFile(p, std::string(12 << 20, 'x')); },
       "Answer larger than 8388608 bytes"},
      {"EndlessBody", "endless body",
       [](HttpTestServer& s, const std::string& p) {
         HttpTestServer::Behaviour b;
         b.endless = true;
         s.SetBehaviour(p, b);
       },
       "Answer larger than 8388608 bytes"},
      {"GzipBomb", "gzip body expanding to 2 GiB",
       [](HttpTestServer& s, const std::string& p) {
         HttpTestServer::Behaviour b;
         b.gzipZeros = 2LL << 30;
         s.SetBehaviour(p, b);
       },
       "Answer larger than 8388608 bytes"},
      {"SilentServer", "silent server", [](HttpTestServer& s, const std::string& p) { s.Hold(p); }, "Operation too slow",
       {"http.low_speed_time_s=1"}},
      {"TricklingServer", "trickling server",
       [](HttpTestServer& s, const std::string& p) {
         s.SetFile(p, std::string(64 << 10, 'x'));
         HttpTestServer::Behaviour b;
         b.trickleBytesPerS = 200;
         s.SetBehaviour(p, b);
       },
       "Operation too slow", {"http.low_speed_time_s=1"}},
  };
}

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

class HostileServerTest : public ::testing::TestWithParam<Mode> {};

TEST_P(HostileServerTest, EveryPictureEndsInAClearErrorWithNothingStoredAndLittleMemory) {
  ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  const Mode& mode = GetParam();
  game_run::ScratchDir dir("twinpix_hostile");
  ASSERT_TRUE(dir.ok());
  HttpTestServer server;
  for (const std::string& path : PicturePaths()) mode.serve(server, path);

  std::vector<std::string> args{kBinary,
                                "--headless",
                                "--data-dir",
                                (dir.path() / "data").string(),
                                "--start-screen",
                                "CategorySelection",
                                "--max-seconds",
                                "60",
                                "--pref",
                                "progressI=" + std::to_string(kFirstLevel),
                                "--set",
                                "content.base_url=" + server.BaseUrl() + "/"};
  for (const std::string& kv : mode.settings) {
    args.push_back("--set");
    args.push_back(kv);
  }
  ChildProcess game;
  if (!kSanitized) game.SetAddressSpaceLimit(kAddressSpace);
  ASSERT_TRUE(game.Start(args, "", kNoDisplay));
  const bool allFailed = game.WaitForStderr("Error downloading image: ", 40, kPictures);
  const long peakKb = game.PeakRssKb();
  game.Signal(SIGTERM);
  EXPECT_EQ(game.Wait(20), 0) << game.err();
  server.ReleaseAll();

  EXPECT_TRUE(allFailed) << game.err();
  const std::string& err = game.err();
  int clear = 0;
  for (size_t at = err.find("Error downloading image: " + mode.error); at != std::string::npos;
       at = err.find("Error downloading image: " + mode.error, at + 1))
    ++clear;
  EXPECT_EQ(clear, kPictures) << err;
  EXPECT_EQ(err.find("Downloaded and saved"), std::string::npos);
  EXPECT_TRUE(StoredPictures(dir.path() / "data").empty());
  EXPECT_GT(peakKb, 0);
  if (!kSanitized) {
    EXPECT_LT(peakKb, kPeakLimitKb);
  }
  std::printf("[ figure ] %s: peak %.1f MiB\n", mode.name, peakKb / 1024.0);
}

INSTANTIATE_TEST_SUITE_P(EachBadAnswer, HostileServerTest, ::testing::ValuesIn(Modes()),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.id); });

}  // namespace
