#pragma once
// A fresh engine, data folder, settings and HTTP client per test, a loopback content server, and
// small generated pictures.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/batch_image_downloader.h"
#include "content/image_downloader.h"
#include "fixtures/http_test_server.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"

namespace content_test {

namespace fs = std::filesystem;

// The colours depend on position and seed, so pictures made with different small seeds compare
// unequal. Channels wrap at 256: x = 60 with seed 0 gives 300, stored as 44.
inline ImageData Picture(int w, int h, int seed = 0) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 5 + seed * 40);
      p[1] = uint8_t(y * 7 + seed * 13);
      p[2] = uint8_t((x + y) * 3);
      p[3] = 255;
    }
  return img;
}

inline std::string AsString(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
// JPEG loses detail, so a test that compares exact pixels with Picture has to start from Png.
inline std::string Jpeg(int w, int h, int seed = 0) { return AsString(EncodeJpeg(Picture(w, h, seed), 85)); }
inline std::string Png(int w, int h, int seed = 0) { return AsString(EncodePng(Picture(w, h, seed), 1)); }

// A file that is missing or cannot be opened gives an empty string, because the iterator of a
// failed stream is at its end from the start.
inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Names in a folder starting with "." (leftover temporary files); empty when the folder is absent.
inline std::vector<std::string> HiddenFiles(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().starts_with(".")) out.push_back(e.path().filename().string());
  return out;
}

// Holds the calling thread (and the threads it starts) to the first `cpus` CPUs it may use, as
// taskset holds a process; the thread's own mask comes back at the end. ok is false when fewer
// CPUs are there to take.
struct HeldToCpus {
  cpu_set_t before;
  bool ok = false;
  explicit HeldToCpus(int cpus) {
    CPU_ZERO(&before);
    if (::sched_getaffinity(0, sizeof before, &before) != 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < cpus; ++c)
      if (CPU_ISSET(c, &before)) {
        CPU_SET(c, &set);
        ++taken;
      }
    ok = taken == cpus && ::sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~HeldToCpus() { ::sched_setaffinity(0, sizeof before, &before); }
  HeldToCpus(const HeldToCpus&) = delete;
  HeldToCpus& operator=(const HeldToCpus&) = delete;
};

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Counts the answers of one GetImage call.
struct Answer {
  int successes = 0;
  int failures = 0;
  SpritePtr sprite;
  std::string message;
  int calls() const { return successes + failures; }
  // The callback holds a pointer to this Answer, so the Answer must stay in place until the
  // request has answered; a test that waits for a download pumps until calls() is above zero.
  ImageDownloader::OnSuccess Success() {
    return [this](SpritePtr s) {
      ++successes;
      sprite = std::move(s);
    };
  }
  ImageDownloader::OnFailure Failure() {
    return [this](const std::string& m) {
      ++failures;
      message = m;
    };
  }
};

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and counter together keep apart the folders of parallel runs and of successive
    // tests in one process.
    static std::atomic<int> counter{0};
    // A space in the path: file:// addresses of the data folder must be encoded.
    root_ = fs::temp_directory_path() /
            ("twinpix content " + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root_ / "data");
    Log::SetConsoleEnabled(false);
    Settings::ResetToDefaults();
    Settings::Set("content.base_url", server.BaseUrl() + "/");
    Paths::SetDataFolder(data().string());
    PlayerPrefs::Close();
    engine = std::make_unique<Engine>();
  }

  void TearDown() override {
    engine.reset();
    Paths::SetDataFolder("");
    Settings::ResetToDefaults();
    PlayerPrefs::Close();
    std::error_code ec;
    // Some tests take permissions away, such as mode 0555 on a folder; without giving them back,
    // the removal below could fail for a user other than root.
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  fs::path data() const { return root_ / "data"; }
  fs::path root() const { return root_; }
  static std::string ServerPath(const std::string& category, const std::string& type, int level) {
    return "/" + category + "/" + type + "/" + std::to_string(level) + ".jpg";
  }
  fs::path Stored(const std::string& category, const std::string& type, int level) const {
    return data() / category / type / (std::to_string(level) + ".jpg");
  }
  void Serve(const std::string& category, const std::string& type, int level, std::string bytes) {
    server.SetFile(ServerPath(category, type, level), std::move(bytes), "image/jpeg");
  }

  // An object carrying the image source (and, when asked, the prefetch), started.
  GameObject* MakeObject(bool withPrefetch);
  ImageDownloader* MakeSource() { return MakeObject(false)->GetComponent<ImageDownloader>(); }

  void Frame() { engine->Tick(1.0 / 60); }
  // Frames (with short real-time pauses for the network and the worker) until done() holds.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the first frame, so one that already holds runs no frame. The
    // limit is real time, while Frame advances the engine by a fixed 1/60 s however long it took.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
  }

  HttpTestServer server;
  HttpClient client;
  LogCapture log;
  std::unique_ptr<Engine> engine;

 private:
  fs::path root_;
};

inline GameObject* ContentTest::MakeObject(bool withPrefetch) {
  auto* go = GameObject::Create("ImageDownloader");
  go->AddComponent<ImageDownloader>()->client = &client;
  if (withPrefetch) go->AddComponent<BatchImageDownloader>();
  Frame();  // Start
  return go;
}

}  // namespace content_test
