// The video module: decodes clips with FFmpeg's libraries, behind the VideoCodec seam. Built as a
// library of its own and loaded by VideoDecoder on first use.
#include "platform/media/video_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

// Turns an FFmpeg error code into its text. The zeroed buffer keeps the result a valid string
// whatever av_strerror writes.
std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// FFmpeg prints its own diagnostics to stderr; ours name the file and the reason instead.
void QuietLibraryLog() {
  // The log level belongs to the whole process, so it is set once however many codecs are opened,
  // from whichever thread.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// The FFmpeg state of one clip. It has no destructor: whoever holds it must call Close(), also
// after an Open() that failed halfway.
struct Decoder {
  std::string path;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* rgba = nullptr;  // converted picture
  int stream = -1;
  double timeBase = 0;
  // The stream's own first timestamp, in timeBase units. Convert subtracts it so that a clip
  // starts at time 0, and Rewind seeks to it.
  int64_t startPts = 0;
  double fps = 0;
  int nextIndex = 0;
  // Counts pictures over the codec's whole life. Rewind leaves it alone, so a clip that has given
  // a picture once never fails as undecodable at a later end.
  int decodedEver = 0;
  // Set once the file has no more packets. From then on the decoder is only drained, and asking
  // for more input means the end.
  bool flushing = false;
  bool finished = false;

  [[noreturn]] void Fail(const std::string& why) const {
    throw std::runtime_error("video '" + path + "': " + why);
  }

  // Runs from container to stream to decoder and throws at the first step that fails. What was
  // allocated by then stays in the fields for Close() to free.
  void Open() {
    int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (rc < 0) Fail("cannot open: " + AvError(rc));
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) Fail("cannot read its streams: " + AvError(rc));
    const AVCodec* dec = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
    if (stream == AVERROR_STREAM_NOT_FOUND) Fail("holds no video stream");
    if (stream < 0 || !dec) Fail("no decoder for its video codec");
    AVStream* st = format->streams[stream];
    codec = avcodec_alloc_context3(dec);
    if (!codec) Fail("out of memory");
    rc = avcodec_parameters_to_context(codec, st->codecpar);
    if (rc < 0) Fail("bad codec parameters: " + AvError(rc));
    // Small clips: one thread keeps decoding on the caller's thread and nowhere else.
    codec->thread_count = 1;
    rc = avcodec_open2(codec, dec, nullptr);
    if (rc < 0) Fail("cannot start the decoder: " + AvError(rc));
    if (codec->width <= 0 || codec->height <= 0) Fail("has no picture size");
    timeBase = av_q2d(st->time_base);
    startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    AVRational rate = av_guess_frame_rate(format, st, nullptr);
    fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) Fail("out of memory");
  }

  // Leaves every pointer null, so it works on a half-opened decoder, can run twice, and lets
  // Open() start again on the same object.
  void Close() {
    sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_frame_free(&rgba);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  // Turns the decoded frame into tightly packed RGBA and stamps it with index and time. The size
  // comes from the frame, not the codec, so a change of size in mid-clip rebuilds the converter
  // and its buffer.
  void Convert(VideoFrame& out) {
    const int w = frame->width, h = frame->height;
    sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!sws) Fail("cannot convert its pictures");
    // The converter's vector code writes past the end of a row: it gets FFmpeg's padded buffer,
    // and the rows are copied out of it.
    if (!rgba || rgba->width != w || rgba->height != h) {
      av_frame_free(&rgba);
      rgba = av_frame_alloc();
      if (!rgba) Fail("out of memory");
      rgba->format = AV_PIX_FMT_RGBA;
      rgba->width = w;
      rgba->height = h;
      if (av_frame_get_buffer(rgba, 0) < 0) Fail("out of memory");
    }
    sws_scale(sws, frame->data, frame->linesize, 0, h, rgba->data, rgba->linesize);
    out.image.width = w;
    out.image.height = h;
    out.image.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      std::memcpy(&out.image.rgba[size_t(y) * w * 4], rgba->data[0] + size_t(y) * rgba->linesize[0], size_t(w) * 4);
    // With a time base of 1/90000 and a start of 3000, a timestamp of 93000 gives 1.0 s. Without a
    // timestamp the index stands in: picture 10 at 25 per second gives 0.4 s.
    int64_t pts = frame->best_effort_timestamp;
    out.index = nextIndex++;
    out.time = pts != AV_NOPTS_VALUE ? double(pts - startPts) * timeBase : out.index * Duration();
    if (out.time < 0) out.time = 0;
  }

  // Seconds a picture lasts; a clip with no known rate counts as 25 pictures a second, while
  // frameRate() still reports 0.
  double Duration() const { return fps > 0 ? 1.0 / fps : 1.0 / 25; }
};

class FfmpegCodec final : public VideoCodec {
 public:
  explicit FfmpegCodec(const std::string& path) {
    QuietLibraryLog();
    d_.path = path;
    try {
      d_.Open();
    } catch (...) {
      // A constructor that throws never gets its destructor run, so the half-opened state is freed
      // here.
      d_.Close();
      throw;
    }
  }
  ~FfmpegCodec() override { d_.Close(); }

  int width() const override { return d_.codec->width; }
  int height() const override { return d_.codec->height; }
  double frameRate() const override { return d_.fps; }
  double frameDuration() const override { return d_.Duration(); }
  bool Next(VideoFrame& out) override;
  void Rewind() override;

 private:
  Decoder d_;
};

// Asks the decoder for a picture first and feeds it a packet only when it wants more, since one
// packet may yield no picture or several. Returns false at the end, and keeps doing so until
// Rewind().
bool FfmpegCodec::Next(VideoFrame& out) {
  Decoder& d = d_;
  while (!d.finished) {
    int rc = avcodec_receive_frame(d.codec, d.frame);
    if (rc == 0) {
      d.Convert(out);
      av_frame_unref(d.frame);
      ++d.decodedEver;
      return true;
    }
    if (rc == AVERROR_EOF) {
      d.finished = true;
      break;
    }
    if (rc == AVERROR_INVALIDDATA) continue;
    if (rc != AVERROR(EAGAIN)) d.Fail("cannot decode a picture: " + AvError(rc));
    if (d.flushing) {
      d.finished = true;
      break;
    }
    rc = av_read_frame(d.format, d.packet);
    if (rc < 0) {
      // The end of the file, or a file cut short: drain what the decoder still holds.
      d.flushing = true;
      // A null packet puts the decoder in draining mode, in which it hands out the pictures it
      // held back for reordering.
      avcodec_send_packet(d.codec, nullptr);
      continue;
    }
    // Packets of other streams, such as sound, are dropped. Each packet read is released below,
    // whether it was sent or not.
    if (d.packet->stream_index == d.stream) {
      rc = avcodec_send_packet(d.codec, d.packet);
      // A damaged packet costs its picture, not the clip.
      if (rc < 0 && rc != AVERROR_INVALIDDATA && rc != AVERROR(EAGAIN))
        d.Fail("cannot decode a packet: " + AvError(rc));
    }
    av_packet_unref(d.packet);
  }
  if (d.decodedEver == 0) d.Fail("no picture could be decoded");
  return false;
}

// Goes back to the first picture. The seek lands on a key frame at or before the start, from which
// decoding can begin.
void FfmpegCodec::Rewind() {
  Decoder& d = d_;
  int rc = av_seek_frame(d.format, d.stream, d.startPts, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) {
    // Some files cannot seek: open them afresh.
    d.Close();
    d.stream = -1;
    d.Open();
  } else {
    // Drops pictures from before the seek and ends draining mode; without it a decoder that
    // reached the end would take no more packets.
    avcodec_flush_buffers(d.codec);
  }
  d.nextIndex = 0;
  d.flushing = false;
  d.finished = false;
}

}  // namespace

// C linkage keeps the symbol's name plain, so it can be looked up in the loaded library. The
// caller owns the returned codec; a clip that cannot be opened throws.
extern "C" __attribute__((visibility("default"))) VideoCodec* twinpix_open_video_codec(const std::string& path) {
  return new FfmpegCodec(path);
}
