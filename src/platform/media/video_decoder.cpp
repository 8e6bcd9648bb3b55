#include "platform/media/video_decoder.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/media/video_codec.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleName = "libtwinpix_video.so";

struct Module {
  OpenVideoCodecFn open = nullptr;
  std::string error;  // why there is none
};

std::string& ChosenPath() {
  static std::string path;
  return path;
}

// The module beside the program first, then where the build put it.
std::vector<std::string> ModulePaths() {
  if (!ChosenPath().empty()) return {ChosenPath()};
  std::vector<std::string> paths;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) paths.push_back((exe.parent_path() / kModuleName).string());
#ifdef TWINPIX_VIDEO_MODULE
  paths.push_back(TWINPIX_VIDEO_MODULE);
#endif
  return paths;
}

// Loaded once, by whichever thread opens the first clip; kept until the program ends.
const Module& LoadModule() {
  static Module module;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string errors;
    for (const std::string& path : ModulePaths()) {
      std::error_code ec;
      if (!fs::exists(path, ec)) continue;
      void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = dlerror();
        errors += std::string(errors.empty() ? "" : "; ") + (why ? why : path);
        continue;
      }
      module.open = reinterpret_cast<OpenVideoCodecFn>(dlsym(handle, kOpenVideoCodecSymbol));
      if (module.open) return;
      errors += std::string(errors.empty() ? "" : "; ") + path + " has no decoder";
      dlclose(handle);
    }
    module.error = errors.empty() ? std::string(kModuleName) + " not found" : errors;
  });
  return module;
}

}  // namespace

void VideoDecoder::SetModulePath(const std::string& path) { ChosenPath() = path; }

struct VideoDecoder::Impl {
  std::string path;
  std::unique_ptr<VideoCodec> codec;
};

VideoDecoder::VideoDecoder(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  const Module& m = LoadModule();
  if (!m.open) throw std::runtime_error("video '" + path + "': no video decoding: " + m.error);
  impl_->codec.reset(m.open(path));
}

VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::width() const { return impl_->codec->width(); }
int VideoDecoder::height() const { return impl_->codec->height(); }
double VideoDecoder::frameRate() const { return impl_->codec->frameRate(); }
double VideoDecoder::frameDuration() const { return impl_->codec->frameDuration(); }
const std::string& VideoDecoder::path() const { return impl_->path; }
bool VideoDecoder::Next(VideoFrame& out) { return impl_->codec->Next(out); }
void VideoDecoder::Rewind() { impl_->codec->Rewind(); }
