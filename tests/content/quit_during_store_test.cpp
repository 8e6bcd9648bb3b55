// SIGTERM while a large level picture is being decoded and stored as PNG: the program quits at
// once instead of finishing the picture, and leaves neither the picture nor a temporary file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/bad_pictures.h"
#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "fixtures/http_test_server.h"

namespace fs = std::filesystem;

namespace {

TEST(QuitDuringStoreTest, SigtermStopsTheStoreAtItsNextStep) {
  ASSERT_TRUE(fs::exists(game_run::kBinary)) << "build the twinpix program first";
  game_run::ScratchDir dir("twinpix_quit");
  ASSERT_TRUE(dir.ok());
  // Noise at the largest size accepted: a second or more of decoding and encoding.
  const std::string path = "/Lifestyle/Original/249.jpg";
  HttpTestServer server;
  server.SetFile(path, bad_pictures::AsString(EncodeJpeg(bad_pictures::Plain(4096, 4096), 75)));

  ChildProcess game;
  ASSERT_TRUE(game.Start({game_run::kBinary, "--headless", "--data-dir", (dir.path() / "data").string(),
                          "--start-screen", "CategorySelection", "--max-seconds", "60", "--pref", "progressI=249",
                          "--set", "content.base_url=" + server.BaseUrl() + "/", "--set",
                          "content.max_picture_bytes=67108864", "--set", "content.store_original_bytes=false"},
                         "", game_run::kNoDisplay));
  ASSERT_TRUE(server.WaitForRequests(path, 1, 20000)) << game.err();
  // The body crosses the loopback in milliseconds; the store then runs on a worker.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const auto signalled = std::chrono::steady_clock::now();
  game.Signal(SIGTERM);
  EXPECT_EQ(game.Wait(20), 0) << game.err();
  const double exitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  std::printf("[ figure ] exit %.3f s after SIGTERM\n", exitSeconds);

  EXPECT_EQ(game.err().find("Image saved at"), std::string::npos) << game.err();
  const fs::path folder = dir.path() / "data" / "Lifestyle" / "Original";
  std::error_code ec;
  EXPECT_FALSE(fs::exists(folder / "249.jpg"));
  for (const auto& e : fs::directory_iterator(folder, ec)) ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace
