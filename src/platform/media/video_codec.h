#pragma once
// The seam between the video decoder and the module that does the decoding over FFmpeg's
// libraries. The module is loaded when a clip is first opened, so a start that plays no clip
// never loads those libraries. Both sides are built together, from this one header.
#include <string>

#include "platform/media/video_decoder.h"

class VideoCodec {
 public:
  virtual ~VideoCodec() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual double frameRate() const = 0;
  virtual double frameDuration() const = 0;
  // As VideoDecoder::Next and Rewind: throw std::runtime_error naming the file and the reason.
  virtual bool Next(VideoFrame& out) = 0;
  virtual void Rewind() = 0;
};

// The module's one entry point: opens the file, or throws as the VideoDecoder constructor does.
using OpenVideoCodecFn = VideoCodec* (*)(const std::string& path);
inline constexpr const char* kOpenVideoCodecSymbol = "twinpix_open_video_codec";
