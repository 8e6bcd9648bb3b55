#include "platform/gallery/gallery_picker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/pending_work.h"
#include "platform/gallery/desktop_chooser.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"

const char* GalleryPermissionName(GalleryPermission p) { return p == GalleryPermission::Granted ? "Granted" : "Denied"; }

namespace {

// A phone photo is larger than the level pictures the codec's default bound is made for.
constexpr size_t kMaxPickedPixels = size_t{40} << 20;
constexpr size_t kMaxPickedFileBytes = size_t{64} << 20;

// Main thread only.
struct State {
  GalleryPicker::Callback pending;
  uint64_t generation = 0;
  bool awaitingTyped = false;
  bool desktop = false;
  std::deque<std::string> answers;          // scripted answers for picks still to come
  std::shared_ptr<std::atomic<bool>> stop;  // tells the open chooser to close
  bool hooked = false;
  std::string unclaimed;  // this frame's drop that answered no pick
};

State& S() {
  static State s;
  return s;
}

void StopChooser() {
  if (S().stop) S().stop->store(true);
  S().stop.reset();
}

void Deliver(uint64_t generation, const std::string& path) {
  State& s = S();
  if (generation != s.generation || !s.pending) return;
  GalleryPicker::Callback done = std::move(s.pending);
  s.pending = nullptr;
  s.awaitingTyped = false;
  StopChooser();
  done(path);
}

// Files dropped onto the window answer a pending pick.
class DropWatcher : public EngineSystem {
 public:
  void OnInput() override {
    const auto& files = Input::droppedFiles();
    S().unclaimed.clear();
    if (files.empty()) return;
    Log::Info("Picture dropped: " + files.front());
    if (GalleryPicker::pending()) GalleryPicker::Answer(files.front());
    else S().unclaimed = files.front();
  }
};

void EnsureHooked() {
  static DropWatcher watcher;
  if (Engine::Exists() && !Engine::Current().HasSystem(&watcher)) Engine::Current().AddSystem(&watcher);
  if (!S().hooked) {
    S().hooked = true;
    // A chooser left open when the run ends is closed with it.
    Engine::AddShutdownHook([] { GalleryPicker::Cancel(); });
  }
}

void OpenDesktopChooser(uint64_t generation, const std::string& title, const std::string& mimeType) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  S().stop = stop;
  desktop_chooser::Request req{title, mimeType, Settings::GetString("gallery.chooser")};
  if (req.which.empty()) req.which = "auto";
  std::thread([req, stop, generation] {
    std::string path;
    const desktop_chooser::Outcome o = desktop_chooser::Run(req, *stop, path);
    MainThreadQueue::Post([o, path, generation] {
      if (o == desktop_chooser::Outcome::Unavailable) {
        if (generation == S().generation && S().pending) {
          Log::Info("No file chooser on this desktop: a picture path can be typed or a file dropped");
          S().awaitingTyped = true;
        }
        return;
      }
      Deliver(generation, path);
    });
  }).detach();
}

}  // namespace

GalleryPermission GalleryPicker::GetImageFromGallery(Callback done, const std::string& title,
                                                     const std::string& mimeType) {
  State& s = S();
  EnsureHooked();
  if (s.pending) Deliver(s.generation, "");
  const uint64_t generation = ++s.generation;
  s.pending = std::move(done);
  s.awaitingTyped = false;
  if (!s.answers.empty()) {
    std::string path = s.answers.front();
    s.answers.pop_front();
    MainThreadQueue::Post([generation, path] { Deliver(generation, path); });
  } else if (s.desktop && Settings::GetString("gallery.chooser") != "none") {
    OpenDesktopChooser(generation, title, mimeType);
  } else {
    s.awaitingTyped = true;
  }
  return GalleryPermission::Granted;
}

bool GalleryPicker::pending() { return static_cast<bool>(S().pending); }
bool GalleryPicker::awaitingTypedPath() { return S().pending && S().awaitingTyped; }

void GalleryPicker::Answer(const std::string& path) { Deliver(S().generation, path); }

void GalleryPicker::AnswerNext(const std::string& path) {
  if (pending()) Answer(path);
  else S().answers.push_back(path);
}

void GalleryPicker::Cancel() {
  StopChooser();
  Deliver(S().generation, "");
}

std::string GalleryPicker::TakeUnclaimedDrop() { return std::exchange(S().unclaimed, std::string()); }

void GalleryPicker::Watch() { EnsureHooked(); }

void GalleryPicker::EnableDesktopChooser(bool on) { S().desktop = on; }

void GalleryPicker::Reset() {
  StopChooser();
  State& s = S();
  s.pending = nullptr;
  s.awaitingTyped = false;
  s.answers.clear();
  s.unclaimed.clear();
  ++s.generation;
}

ImageData GalleryPicker::FitWithin(const ImageData& in, int maxSide) {
  if (in.width <= 0 || in.height <= 0 || maxSide <= 0 || (in.width <= maxSide && in.height <= maxSide)) return in;
  const double scale = static_cast<double>(maxSide) / std::max(in.width, in.height);
  ImageData out;
  out.width = std::clamp(static_cast<int>(std::lround(in.width * scale)), 1, maxSide);
  out.height = std::clamp(static_cast<int>(std::lround(in.height * scale)), 1, maxSide);
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  // Each target pixel averages the source pixels under it.
  for (int y = 0; y < out.height; ++y) {
    const int sy0 = static_cast<int>(static_cast<int64_t>(y) * in.height / out.height);
    const int sy1 = std::max(sy0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * in.height / out.height));
    for (int x = 0; x < out.width; ++x) {
      const int sx0 = static_cast<int>(static_cast<int64_t>(x) * in.width / out.width);
      const int sx1 = std::max(sx0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * in.width / out.width));
      uint64_t sum[4] = {0, 0, 0, 0};
      uint64_t n = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx, ++n)
          for (int c = 0; c < 4; ++c) sum[c] += in.rgba[(static_cast<size_t>(sy) * in.width + sx) * 4 + c];
      for (int c = 0; c < 4; ++c)
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

ImageData GalleryPicker::CropToSquare(const ImageData& in) {
  const int side = std::min(in.width, in.height);
  if (side <= 0 || in.width == in.height) return in;
  ImageData out;
  out.width = out.height = side;
  out.rgba.resize(static_cast<size_t>(side) * side * 4);
  const int x0 = (in.width - side) / 2, y0 = (in.height - side) / 2;
  for (int y = 0; y < side; ++y)
    std::copy_n(&in.rgba[(static_cast<size_t>(y0 + y) * in.width + x0) * 4], static_cast<size_t>(side) * 4,
                &out.rgba[static_cast<size_t>(y) * side * 4]);
  return out;
}

std::optional<ImageData> GalleryPicker::LoadImageAtPath(const std::string& path, int maxSide, bool square) {
  try {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open the file");
    const std::streamoff size = in.tellg();
    if (size <= 0) throw std::runtime_error("the file is empty");
    if (static_cast<size_t>(size) > kMaxPickedFileBytes) throw std::runtime_error("the file is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw std::runtime_error("cannot read the file");
    ImageData picture = DecodeImage(bytes, kMaxPickedPixels);
    if (square) picture = CropToSquare(picture);
    return FitWithin(picture, maxSide);
  } catch (const std::exception& e) {
    Log::Warning("Picture not loaded: " + path + ": " + e.what());
    return std::nullopt;
  }
}

void GalleryPicker::LoadImageAsync(const std::string& path, int maxSide, bool square,
                                   std::function<void(std::optional<ImageData>)> done) {
  std::thread([path, maxSide, square, done = std::move(done), held = PendingWork("picked picture")]() mutable {
    auto image = std::make_shared<std::optional<ImageData>>(LoadImageAtPath(path, maxSide, square));
    MainThreadQueue::Post([image, done = std::move(done)] {
      if (done) done(std::move(*image));
    });
    held.Release();
  }).detach();
}
