// The page has no video decoder: every clip fails to open, so the splash shows its still.
#include "platform/media/video_decoder.h"

#include <stdexcept>

struct VideoDecoder::Impl {
  std::string path;
};

VideoDecoder::VideoDecoder(const std::string& path) {
  throw std::runtime_error(path + ": this build plays no video");
}
VideoDecoder::~VideoDecoder() = default;
int VideoDecoder::width() const { return 0; }
int VideoDecoder::height() const { return 0; }
double VideoDecoder::frameRate() const { return 0; }
double VideoDecoder::frameDuration() const { return 1.0 / 25; }
const std::string& VideoDecoder::path() const { return impl_->path; }
bool VideoDecoder::Next(VideoFrame&) { return false; }
void VideoDecoder::Rewind() {}
