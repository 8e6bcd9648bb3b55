#pragma once
// Video files through FFmpeg (libavformat, libavcodec, libswscale): frames in presentation order,
// converted to RGBA8. One decoder is used by one thread at a time; the player runs it on a worker.
// The decoding lives in a module of its own (libtwinpix_video.so, beside the program or where the
// build put it), loaded when the first decoder opens: a start that plays no clip does not load
// FFmpeg's libraries.
#include <memory>
#include <string>

#include "platform/media/image_codec.h"

struct VideoFrame {
  ImageData image;  // RGBA8, top row first
  double time = 0;  // presentation time in seconds from the clip's start
  int index = 0;    // 0-based, in presentation order
};

class VideoDecoder {
 public:
  // Opens the file and its first video stream. Throws std::runtime_error naming the file and the
  // reason when it is missing, is not a video, holds no stream this build can decode, or when
  // the decoding module cannot be loaded.
  explicit VideoDecoder(const std::string& path);
  // Where the decoding module is looked for, in place of the usual places; only before the first
  // decoder opens (the module loads once).
  static void SetModulePath(const std::string& path);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  int width() const;
  int height() const;
  double frameRate() const;       // frames per second as the file states it; 0 when unknown
  double frameDuration() const;   // 1 / frameRate, or 1/25 s when the file does not say
  const std::string& path() const;

  // The next frame; false at the end of the clip. Damaged packets are skipped; a clip that ends
  // without a single decodable picture throws std::runtime_error.
  bool Next(VideoFrame& out);
  // Back to the first frame.
  void Rewind();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
