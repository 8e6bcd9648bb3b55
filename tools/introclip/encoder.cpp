#include "encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <stdexcept>

namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

void Check(int rc, const char* what) {
  if (rc < 0) throw std::runtime_error(std::string(what) + ": " + AvError(rc));
}

}  // namespace

struct ClipEncoder::Impl {
  AVFormatContext* out = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t next = 0;
  bool open = false;

  void Drain() {
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      Check(rc, "encoding");
      // Every picture lasts one frame; without a duration the last one would fall outside the
      // file's edit list and players would drop it.
      packet->duration = 1;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(av_interleaved_write_frame(out, packet), "writing a packet");
    }
  }
};

ClipEncoder::ClipEncoder(const std::string& path, int width, int height, int fps) : impl_(std::make_unique<Impl>()) {
  Impl& e = *impl_;
  Check(avformat_alloc_output_context2(&e.out, nullptr, "mp4", path.c_str()), "choosing the container");
  // No version strings or clock readings in the file.
  e.out->flags |= AVFMT_FLAG_BITEXACT;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) throw std::runtime_error("this FFmpeg has no MPEG-4 encoder");
  e.stream = avformat_new_stream(e.out, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  if (!e.stream || !e.codec) throw std::runtime_error("out of memory");
  e.codec->width = width;
  e.codec->height = height;
  e.codec->time_base = AVRational{1, fps};
  e.codec->framerate = AVRational{fps, 1};
  e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  e.codec->gop_size = fps;
  e.codec->max_b_frames = 0;
  e.codec->thread_count = 1;
  e.codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
  e.codec->global_quality = FF_QP2LAMBDA * 4;
  if (e.out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(e.codec, codec, nullptr), "starting the encoder");
  Check(avcodec_parameters_from_context(e.stream->codecpar, e.codec), "describing the stream");
  e.stream->time_base = e.codec->time_base;
  Check(avio_open(&e.out->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
  e.open = true;
  Check(avformat_write_header(e.out, nullptr), "writing the header");
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (!e.frame || !e.packet) throw std::runtime_error("out of memory");
  e.frame->format = AV_PIX_FMT_YUV420P;
  e.frame->width = width;
  e.frame->height = height;
  Check(av_frame_get_buffer(e.frame, 0), "allocating a frame");
  // cairo's ARGB32 is native-endian: B, G, R, A in memory on this platform.
  e.sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (!e.sws) throw std::runtime_error("cannot convert the pictures");
}

ClipEncoder::~ClipEncoder() {
  Impl& e = *impl_;
  sws_freeContext(e.sws);
  av_frame_free(&e.frame);
  av_packet_free(&e.packet);
  avcodec_free_context(&e.codec);
  if (e.open) avio_closep(&e.out->pb);
  avformat_free_context(e.out);
}

void ClipEncoder::Add(cairo_surface_t* surface) {
  Impl& e = *impl_;
  cairo_surface_flush(surface);
  Check(av_frame_make_writable(e.frame), "reusing a frame");
  const uint8_t* src[4] = {cairo_image_surface_get_data(surface), nullptr, nullptr, nullptr};
  int stride[4] = {cairo_image_surface_get_stride(surface), 0, 0, 0};
  sws_scale(e.sws, src, stride, 0, e.codec->height, e.frame->data, e.frame->linesize);
  e.frame->pts = e.next++;
  Check(avcodec_send_frame(e.codec, e.frame), "encoding a frame");
  e.Drain();
}

void ClipEncoder::Finish() {
  Impl& e = *impl_;
  Check(avcodec_send_frame(e.codec, nullptr), "flushing the encoder");
  e.Drain();
  Check(av_write_trailer(e.out), "writing the index");
}
