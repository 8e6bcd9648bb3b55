/*
 * Turns PNG and JPEG bytes into 8-bit RGBA pictures and back, and can check a file's structure
 * without decoding its pixels. The leading bytes choose the format; PNG decoding tries a direct
 * libdeflate reader first and hands other kinds of PNG to libpng, while JPEG goes through libjpeg.
 * Library errors land in a context that holds a jump buffer and a message: the small setjmp
 * functions return false, and their callers throw a runtime_error with that message. Sizes are
 * held against the caller's pixel limit before the picture's buffers are allocated. The decoders
 * and PNG encoders also poll an optional stop flag, which ends the work as an error.
 */
#include "platform/media/image_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <libdeflate.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

// Both libraries report fatal errors by calling back and never returning, so we leave with
// longjmp. A longjmp must not jump over C++ objects with destructors: every function that calls
// setjmp below holds only plain data, and all owning objects (vectors, guards) live in the caller.

namespace {

std::string TooLarge(const char* format, size_t width, size_t height, size_t maxPixels) {
  return std::string(format) + " decode failed: picture of " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels is larger than " + std::to_string(maxPixels) + " pixels";
}

// Divides instead of multiplying, so huge sizes cannot overflow. With a limit of 1000 and a height
// of 30 the quotient is 33: a width of 33 fits (990 pixels), 34 does not (1020). Height is tested
// for zero before the division.
bool FitsIn(size_t width, size_t height, size_t maxPixels) {
  return width > 0 && height > 0 && width <= maxPixels / height;
}

// The encoders walk the buffer by width and height alone, so its length must match exactly: a
// 10x10 picture needs 400 bytes.
void CheckImage(const ImageData& img) {
  if (img.width <= 0 || img.height <= 0)
    throw std::runtime_error("cannot encode an empty image");
  if (img.rgba.size() != size_t(img.width) * size_t(img.height) * 4)
    throw std::runtime_error("image buffer does not match its size");
}

// ---------------------------------------------------------------- PNG

struct PngContext {
  // Valid only while the function that called setjmp is still running, so each function that calls
  // into libpng's reading or writing sets it anew.
  jmp_buf jump;
  char message[200];
  // reading
  const uint8_t* data;
  size_t size;
  // Never passes size; PngRead relies on that when it subtracts the two.
  size_t pos;
  png_uint_32 width;
  png_uint_32 height;
  size_t maxPixels;
  // Tells a picture over the limit from a libpng error, as PngReadHeader returns false for both.
  bool tooLarge;
  const std::atomic<bool>* stop;
  // writing
  std::vector<uint8_t>* out;
};

// libpng's fatal error handler, which must not return. The text is copied into the context first,
// because the caller reads it after the jump.
void PngError(png_structp png, png_const_charp msg) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->message, sizeof ctx->message, "%s", msg ? msg : "unknown error");
  longjmp(ctx->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep dst, png_size_t n) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when all n bytes are there.
  if (n > ctx->size - ctx->pos) png_error(png, "truncated PNG data");
  std::memcpy(dst, ctx->data + ctx->pos, n);
  ctx->pos += n;
}

void PngWrite(png_structp png, png_bytep src, png_size_t n) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  bool ok = true;
  // An exception must not travel through libpng's C frames. It is caught here and reported after
  // the catch block has ended, so that the jump does not leave an active handler.
  try {
    ctx->out->insert(ctx->out->end(), src, src + n);
  } catch (...) {
    ok = false;
  }
  if (!ok) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

// After every row, reading or writing.
void PngRow(png_structp png, png_uint_32, int) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  // Relaxed order is enough: the flag only asks for an end and guards no other data.
  if (ctx->stop && ctx->stop->load(std::memory_order_relaxed)) png_error(png, "stopped");
}

// Owns the libpng structs; lives outside every setjmp frame.
struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};
struct PngWriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Reads the header and sets every transform that ends in 8-bit RGBA.
bool PngReadHeader(PngContext* ctx, png_structp png, png_infop info) {
  // setjmp returns 0 on the direct call and non-zero when PngError jumps back, so any failure
  // below comes out here as false.
  if (setjmp(ctx->jump)) return false;
  png_set_read_fn(png, ctx, PngRead);
  png_set_read_status_fn(png, PngRow);
  png_read_info(png, info);
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(png, info, &ctx->width, &ctx->height, &bitDepth, &colourType, nullptr, nullptr,
               nullptr);
  // Before any transform sets up its row buffers.
  if (!FitsIn(ctx->width, ctx->height, ctx->maxPixels)) {
    ctx->tooLarge = true;
    return false;
  }
  // The transforms bring each kind of PNG to four bytes a pixel: 16-bit samples lose their low
  // byte, palettes and small greys are expanded, a tRNS chunk becomes alpha and grey becomes RGB.
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte only where the picture has no alpha of its own.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Fixes the row layout from the transforms asked for above, so they must all come before it.
  png_read_update_info(png, info);
  // The caller lays out its rows at width * 4 bytes; a longer row would write past its slot. The
  // error jumps to the setjmp above.
  if (png_get_rowbytes(png, info) != size_t(ctx->width) * 4)
    png_error(png, "unexpected PNG row layout");
  return true;
}

// Writes straight into the caller's pixels through the row pointers. After a failure they may be
// partly filled, and DecodePng throws them away.
bool PngReadRows(PngContext* ctx, png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(ctx->jump)) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);  // catches a file cut off after the pixel data
  return true;
}

// PNG stores its numbers with the high byte first: 00 00 01 2C is 300.
uint32_t PngBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// PNG's Paeth predictor: the neighbour nearest to a + b - c, where a is left, b above and c above
// left. For 10, 20 and 15 the estimate is 15, so c wins. Ties go to a, then b; another order would
// decode wrong pixels.
uint8_t PaethPredict(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return pb <= pc ? uint8_t(b) : uint8_t(c);
}

struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() {
    if (d) libdeflate_free_decompressor(d);
  }
};

// The common case of 8-bit RGB or RGBA without interlacing or transparency chunk (every stored
// level picture), read with libdeflate in one call: several times faster than libpng. Returns
// false, having taken nothing, for any other kind of PNG, which libpng then reads. Every chunk's
// CRC is checked, as libpng does.
bool DecodePngDirect(const uint8_t* data, size_t size, size_t maxPixels, const std::atomic<bool>* stop,
                     ImageData& img) {
  auto fail = [](const std::string& why) { throw std::runtime_error("PNG decode failed: " + why); };
  // Starts behind the 8-byte signature, which DetectImageFormat has already matched, so size - pos
  // cannot wrap here. The length test below keeps pos within size from then on.
  size_t pos = 8;
  uint32_t w = 0, h = 0;
  int colour = -1;
  std::vector<std::pair<const uint8_t*, size_t>> idat;
  bool ended = false;
  while (!ended) {
    // A chunk takes at least 12 bytes: length, type and CRC at four each, around an empty body.
    if (size - pos < 12) fail("truncated PNG data");
    const uint32_t length = PngBe32(data + pos);
    if (length > 0x7fffffffu || length > size - pos - 12) fail("truncated PNG data");
    const uint8_t* type = data + pos + 4;
    const uint8_t* body = data + pos + 8;
    if (libdeflate_crc32(0, type, 4 + size_t(length)) != PngBe32(body + length)) fail("CRC error");
    const bool first = pos == 8;
    pos += 12 + size_t(length);
    // Works both ways: a first chunk that is not IHDR fails, and so does a second IHDR further on.
    if (first != (std::memcmp(type, "IHDR", 4) == 0)) fail("IHDR must come first");
    if (first) {
      if (length != 13) fail("invalid IHDR length");
      w = PngBe32(body);
      h = PngBe32(body + 4);
      colour = body[9];
      if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) fail("invalid image size");
      // Anything but 8-bit RGB (2) or RGBA (6) with standard compression and filtering and no
      // interlacing goes to libpng. This comes before the size test, which libpng's path makes for
      // itself.
      if (body[8] != 8 || (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return false;
      if (!FitsIn(w, h, maxPixels)) throw std::runtime_error(TooLarge("PNG", w, h, maxPixels));
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // Only points into the caller's bytes; nothing is copied yet.
      idat.emplace_back(body, length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    } else if (std::memcmp(type, "tRNS", 4) == 0 || (type[0] & 0x20) == 0) {
      // Transparency and the critical chunks we do not know are libpng's to judge.
      if (std::memcmp(type, "PLTE", 4) != 0) return false;
    }
  }
  // A loop that ends without returning has seen a valid IHDR and an IEND, so only the pixel data
  // can still be absent.
  if (idat.empty()) fail("no image data");
  const size_t bpp = colour == 6 ? 4 : 3;
  // Each stored row starts with a filter byte: 100 RGB pixels take 301 bytes.
  const size_t stride = size_t(w) * bpp + 1;
  const size_t rawSize = stride * h;
  std::vector<uint8_t> joined;
  const uint8_t* in = idat[0].first;
  size_t inSize = idat[0].second;
  // libdeflate wants its input in one piece, so split data is joined first; the usual single chunk
  // is read in place.
  if (idat.size() > 1) {
    for (auto& [p, n] : idat) joined.insert(joined.end(), p, p + n);
    in = joined.data();
    inSize = joined.size();
  }
  // Left uninitialised, since the test below accepts only data that fills it completely.
  std::unique_ptr<uint8_t[]> raw(new uint8_t[rawSize]);
  Decompressor z;
  if (!z.d) fail("decoder could not start");
  size_t got = 0;
  // Given &got, libdeflate also reports success for data that ends short of rawSize, so the length
  // is compared as well.
  if (libdeflate_zlib_decompress(z.d, in, inSize, raw.get(), rawSize, &got) != LIBDEFLATE_SUCCESS || got != rawSize)
    fail("damaged image data");

  img.width = int(w);
  img.height = int(h);
  img.rgba.resize(size_t(w) * h * 4);
  const size_t rowBytes = size_t(w) * bpp;
  // PNG filters treat the row above the first one as zeros.
  std::vector<uint8_t> zero(rowBytes, 0);
  const uint8_t* prev = zero.data();
  for (size_t y = 0; y < h; ++y) {
    if (stop && stop->load(std::memory_order_relaxed)) fail("stopped");
    // Rows are restored in place, so the row above is already back to plain samples when this one
    // needs it. row[-1] is the filter byte.
    uint8_t* row = raw.get() + y * stride + 1;
    const uint8_t filter = row[-1];
    switch (filter) {
      case 0:
        break;
      case 1:
        // The first pixel has no left neighbour, which counts as zero, so its bytes stand as they
        // are. Additions wrap at 256, as PNG defines them.
        for (size_t i = bpp; i < rowBytes; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
        break;
      case 2:
        for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(row[i] + prev[i]);
        break;
      case 3:
        for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + (prev[i] >> 1));
        // The sum is formed as int, so its ninth bit survives until it is halved: 200 and 100
        // average to 150.
        for (size_t i = bpp; i < rowBytes; ++i) row[i] = uint8_t(row[i] + ((int(row[i - bpp]) + prev[i]) >> 1));
        break;
      case 4:
        for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + PaethPredict(0, prev[i], 0));
        for (size_t i = bpp; i < rowBytes; ++i)
          row[i] = uint8_t(row[i] + PaethPredict(row[i - bpp], prev[i], prev[i - bpp]));
        break;
      default:
        fail("bad adaptive filter value");
    }
    uint8_t* out = img.rgba.data() + y * size_t(w) * 4;
    if (bpp == 4) {
      std::memcpy(out, row, rowBytes);
    } else {
      for (size_t x = 0; x < w; ++x) {
        out[x * 4] = row[x * 3];
        out[x * 4 + 1] = row[x * 3 + 1];
        out[x * 4 + 2] = row[x * 3 + 2];
        out[x * 4 + 3] = 255;
      }
    }
    prev = row;
  }
  return true;
}

// Tries the direct reader and uses libpng only when that returns false. Damage the direct reader
// finds is thrown at once and not tried again with libpng.
ImageData DecodePng(const uint8_t* data, size_t size, size_t maxPixels,
                    const std::atomic<bool>* stop) {
  {
    ImageData direct;
    if (DecodePngDirect(data, size, maxPixels, stop, direct)) return direct;
  }
  PngContext ctx{};
  ctx.data = data;
  ctx.size = size;
  ctx.maxPixels = maxPixels;
  ctx.stop = stop;
  PngReadGuard g;
  g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
  if (!g.png) throw std::runtime_error("PNG decoder could not start");
  g.info = png_create_info_struct(g.png);
  if (!g.info) throw std::runtime_error("PNG decoder could not start");
  // libpng refuses a wider or taller header itself; the pixel count is checked below.
  const auto side = static_cast<png_uint_32>(std::min<size_t>(maxPixels, 0x7fffffff));
  png_set_user_limits(g.png, side, side);
  if (!PngReadHeader(&ctx, g.png, g.info)) {
    if (ctx.tooLarge) throw std::runtime_error(TooLarge("PNG", ctx.width, ctx.height, maxPixels));
    throw std::runtime_error(std::string("PNG decode failed: ") + ctx.message);
  }
  ImageData img;
  img.width = int(ctx.width);
  img.height = int(ctx.height);
  img.rgba.resize(size_t(img.width) * img.height * 4);
  // Row pointers into one continuous buffer, which is how png_read_image takes its target.
  std::vector<png_bytep> rows(img.height);
  for (int y = 0; y < img.height; ++y) rows[y] = img.rgba.data() + size_t(y) * img.width * 4;
  if (!PngReadRows(&ctx, g.png, g.info, rows.data()))
    throw std::runtime_error(std::string("PNG decode failed: ") + ctx.message);
  return img;
}

// Writes the whole file through PngWrite into ctx->out. The rows always hold four bytes a pixel;
// for an opaque picture libpng is told to skip the alpha, so the file holds three.
bool PngWriteAll(PngContext* ctx, png_structp png, png_infop info, const ImageData* img,
                 int level, bool opaque, png_bytepp rows) {
  if (setjmp(ctx->jump)) return false;
  png_set_write_fn(png, ctx, PngWrite, PngFlush);
  png_set_write_status_fn(png, PngRow);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, png_uint_32(img->width), png_uint_32(img->height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the 4th byte of each pixel
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  // JpegErrorExit casts cinfo->err back to the whole struct, which works only while this stays in
  // first place.
  jpeg_error_mgr mgr;  // first member: libjpeg hands us a pointer to it
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  const std::atomic<bool>* stop = nullptr;
};

struct JpegProgress {
  jpeg_progress_mgr mgr;  // first member, as above
  JpegError* err;
};

// Replaces libjpeg's default handler, which would end the process. The message buffer has the
// length format_message expects.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  longjmp(err->jump, 1);
}

// libjpeg only warns about damaged data (a cut-off file, a bad code, a segment ended early by a
// marker) and fills what it lost with grey; a damaged picture must fail instead. The other
// warnings are about metadata and leave the pixels whole.
bool DamagesPixels(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

// Called by libjpeg every few rows, also while it reads every scan of a progressive picture.
void JpegMonitor(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegProgress*>(cinfo->progress)->err;
  if (err->stop && err->stop->load(std::memory_order_relaxed)) {
    std::snprintf(err->message, sizeof err->message, "stopped");
    longjmp(err->jump, 1);
  }
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  // Negative levels are warnings, the others trace output. A warning that damages pixels becomes a
  // fatal error with its own text; the rest are only counted.
  if (level >= 0) return;
  if (DamagesPixels(cinfo->err->msg_code)) JpegErrorExit(cinfo);
  cinfo->err->num_warnings++;
}

struct JpegDecompressGuard {
  jpeg_decompress_struct cinfo{};
  // Set once jpeg_create_decompress has run, so that the destructor never destroys a struct that
  // was not created.
  bool live = false;
  ~JpegDecompressGuard() {
    if (live) jpeg_destroy_decompress(&cinfo);
  }
};

bool JpegReadHeader(JpegError* err, jpeg_decompress_struct* cinfo, const uint8_t* data,
                    size_t size) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  return true;
}

// Picks the output colours, so it must run between reading the header, which tells the file's
// colours, and jpeg_start_decompress, which fixes them. Either choice gives four bytes a pixel.
bool JpegStart(JpegError* err, jpeg_decompress_struct* cinfo) {
  if (setjmp(err->jump)) return false;
  // CMYK (Adobe) cannot go straight to RGBA; it is converted by hand below.
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
    cinfo->out_color_space = JCS_CMYK;
  else
    cinfo->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(cinfo);
  return true;
}

bool JpegReadRows(JpegError* err, jpeg_decompress_struct* cinfo, uint8_t* pixels,
                  size_t stride) {
  if (setjmp(err->jump)) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    // The target follows output_scanline, which libjpeg advances with each row it delivers.
    JSAMPROW row = pixels + size_t(cinfo->output_scanline) * stride;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// The order matters: error handlers, create, limits, header, size check, start, rows. For a limit
// of 1,000,000 pixels libjpeg may use 8,000,000 bytes plus 16 MiB, 24,777,216 in all.
ImageData DecodeJpeg(const uint8_t* data, size_t size, size_t maxPixels,
                     const std::atomic<bool>* stop) {
  JpegError err{};
  err.stop = stop;
  JpegProgress progress{};
  progress.mgr.progress_monitor = JpegMonitor;
  progress.err = &err;
  JpegDecompressGuard g;
  // The error manager must be in place before the create call, which can already report errors.
  g.cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegEmitMessage;
  jpeg_create_decompress(&g.cinfo);
  g.live = true;
  // Must follow jpeg_create_decompress, which clears the struct apart from a few fields such as
  // err. Without a stop flag there is nothing to poll, so no monitor is installed.
  if (stop) g.cinfo.progress = &progress.mgr;
  // The whole-picture buffers (a progressive picture keeps every coefficient, 2 bytes a sample of
  // up to 4 components) stay within what a picture of maxPixels needs; beyond that libjpeg stops.
  g.cinfo.mem->max_memory_to_use =
      static_cast<long>(std::min<size_t>(maxPixels, size_t{1} << 32) * 8 + (size_t{16} << 20));
  if (!JpegReadHeader(&err, &g.cinfo, data, size))
    throw std::runtime_error(std::string("JPEG decode failed: ") + err.message);
  // jpeg_start_decompress allocates for the whole picture: the header's size is checked first.
  if (!FitsIn(g.cinfo.image_width, g.cinfo.image_height, maxPixels))
    throw std::runtime_error(TooLarge("JPEG", g.cinfo.image_width, g.cinfo.image_height, maxPixels));
  if (!JpegStart(&err, &g.cinfo))
    throw std::runtime_error(std::string("JPEG decode failed: ") + err.message);
  const int w = int(g.cinfo.output_width), h = int(g.cinfo.output_height);
  if (!FitsIn(size_t(w), size_t(h), maxPixels))
    throw std::runtime_error("JPEG decode failed: bad image size");
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  if (!JpegReadRows(&err, &g.cinfo, img.rgba.data(), size_t(w) * 4))
    throw std::runtime_error(std::string("JPEG decode failed: ") + err.message);
  if (g.cinfo.out_color_space == JCS_CMYK) {
    // Adobe writes inverted CMYK; treat each channel as ink coverage against K.
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
      // The values are inverted, so 255 means no ink: with c = 200 and k = 128 red becomes 25600 /
      // 255 = 100. The fourth byte held K and must become opaque alpha.
      const int c = img.rgba[i], m = img.rgba[i + 1], y = img.rgba[i + 2], k = img.rgba[i + 3];
      img.rgba[i] = uint8_t(c * k / 255);
      img.rgba[i + 1] = uint8_t(m * k / 255);
      img.rgba[i + 2] = uint8_t(y * k / 255);
      img.rgba[i + 3] = 255;
    }
  }
  return img;
}

// Owns the compressor and its output buffer. The buffer comes from malloc, so it is released with
// free and not with delete.
struct JpegCompressGuard {
  jpeg_compress_struct cinfo{};
  bool live = false;
  unsigned char* buffer = nullptr;  // malloc'd by jpeg_mem_dest
  unsigned long size = 0;
  ~JpegCompressGuard() {
    if (live) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

// Compresses the picture into g->buffer. The input format has to be set before jpeg_set_defaults,
// which derives the file's colours from it; the alpha byte is not stored.
bool JpegWriteAll(JpegError* err, JpegCompressGuard* g, const ImageData* img, int quality,
                  bool fullChroma) {
  if (setjmp(err->jump)) return false;
  jpeg_compress_struct* cinfo = &g->cinfo;
  jpeg_mem_dest(cinfo, &g->buffer, &g->size);
  cinfo->image_width = JDIMENSION(img->width);
  cinfo->image_height = JDIMENSION(img->height);
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  if (fullChroma) {
    // Sampling factors of 1 for every component store colour at full resolution. This must come
    // after jpeg_set_defaults, which sets the factors itself.
    for (int c = 0; c < cinfo->num_components; ++c) {
      cinfo->comp_info[c].h_samp_factor = 1;
      cinfo->comp_info[c].v_samp_factor = 1;
    }
  }
  cinfo->dct_method = JDCT_ISLOW;  // the same bytes on every machine
  jpeg_start_compress(cinfo, TRUE);
  const size_t stride = size_t(img->width) * 4;
  while (cinfo->next_scanline < cinfo->image_height) {
    // libjpeg does not write through the row pointer; the cast only satisfies its signature.
    JSAMPROW row = const_cast<uint8_t*>(img->rgba.data()) + size_t(cinfo->next_scanline) * stride;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

// Looks at the leading bytes only, so a match says nothing about the rest. A null pointer or too
// few bytes give Unknown.
ImageFormat DetectImageFormat(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::Png;
  if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

// Throws for empty, unknown, damaged, oversized or stopped input, so a returned picture is a whole
// one. The detection also assures the PNG readers of their 8 signature bytes.
ImageData DecodeImage(const uint8_t* data, size_t size, size_t maxPixels,
                      const std::atomic<bool>* stop) {
  if (!data || size == 0) throw std::runtime_error("cannot decode an empty image");
  switch (DetectImageFormat(data, size)) {
    case ImageFormat::Png:
      return DecodePng(data, size, maxPixels, stop);
    case ImageFormat::Jpeg:
      return DecodeJpeg(data, size, maxPixels, stop);
    case ImageFormat::Unknown:
      break;
  }
  throw std::runtime_error("unknown image format (neither PNG nor JPEG)");
}

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Stops after the header, so no picture buffers are allocated. It is a function of its own because
// its caller holds a guard with a destructor, which a setjmp frame must not.
bool JpegProbeHeader(JpegError* err, jpeg_decompress_struct* cinfo, const uint8_t* data, size_t size) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  return true;
}

// Every chunk from the signature on, each with its CRC, up to an IEND chunk that ends the bytes.
void ProbePngChunks(const uint8_t* data, size_t size) {
  auto fail = [](const char* why) { throw std::runtime_error(std::string("PNG decode failed: ") + why); };
  bool sawData = false;
  // pos stands at the start of a chunk and never passes size. An IHDR with its 13 bytes of data
  // moves it from 8 to 33.
  for (size_t pos = 8;;) {
    if (size - pos < 12) fail("truncated PNG data");
    const uint32_t length = Be32(data + pos);
    if (length > 0x7fffffffu || length > size - pos - 12) fail("truncated PNG data");
    const uint8_t* type = data + pos + 4;
    // The CRC covers type and data but not the length, and sits right behind the data.
    if (libdeflate_crc32(0, type, 4 + size_t(length)) != Be32(type + 4 + length)) fail("CRC error");
    pos += 12 + size_t(length);
    if (std::memcmp(type, "IDAT", 4) == 0) sawData = true;
    if (std::memcmp(type, "IEND", 4) != 0) continue;
    // Here the end must be exact: a single byte after IEND fails the probe.
    if (pos != size) fail("data after the IEND chunk");
    if (!sawData) fail("no image data");
    return;
  }
}

// The markers from the start-of-image on: each segment by its length, each scan's entropy-coded
// data up to the marker after it (only stuffed bytes and restart markers inside), up to an
// end-of-image marker that ends the bytes. Damage inside a scan's data shows only in a decode.
void ProbeJpegMarkers(const uint8_t* data, size_t size) {
  auto fail = [](const char* why) { throw std::runtime_error(std::string("JPEG decode failed: ") + why); };
  const char* kCut = "Premature end of JPEG file";
  bool sawScan = false;
  // Starts behind the two bytes of the start-of-image marker, which DetectImageFormat has matched.
  for (size_t pos = 2;;) {
    if (size - pos < 2) fail(kCut);
    if (data[pos] != 0xFF) fail("Corrupt JPEG data: no marker where one belongs");
    while (pos + 1 < size && data[pos + 1] == 0xFF) ++pos;  // fill bytes
    if (size - pos < 2) fail(kCut);
    const uint8_t marker = data[pos + 1];
    pos += 2;
    if (marker == 0xD9) {
      if (pos != size) fail("Corrupt JPEG data: data after the end of the picture");
      if (!sawScan) fail("Corrupt JPEG data: no image data");
      return;
    }
    // A second start of image, a stuffed byte or a restart marker has no place between segments;
    // the scan loop below consumes the last two where they do belong.
    if (marker == 0xD8 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7))
      fail("Corrupt JPEG data: a marker that does not belong here");
    if (marker == 0x01) continue;  // TEM stands alone
    if (size - pos < 2) fail(kCut);
    // The length counts its own two bytes: 00 10 means 16, two for the length and 14 of content.
    // Less than 2 is therefore impossible.
    const size_t length = size_t(data[pos]) << 8 | data[pos + 1];
    if (length < 2) fail("Corrupt JPEG data: bad segment length");
    if (length > size - pos) fail(kCut);
    pos += length;
    // Only a start-of-scan segment is followed by coded data without a length, which has to be
    // searched for its end.
    if (marker != 0xDA) continue;
    sawScan = true;
    for (;;) {
      const void* at = std::memchr(data + pos, 0xFF, size - pos);
      if (!at) fail(kCut);
      pos = size_t(static_cast<const uint8_t*>(at) - data);
      if (size - pos < 2) fail(kCut);
      const uint8_t next = data[pos + 1];
      // FF 00 is a data byte of FF and FF D0 to FF D7 are restart markers: both belong to the
      // scan. Any other pair, such as FF D9, leaves pos on its FF for the outer loop to read.
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        pos += 2;
        continue;
      }
      break;  // the marker after the scan (fill bytes included)
    }
  }
}

}  // namespace

// Gives the size of a picture whose structure holds together, without inflating or decoding
// pixels. The size limit comes first, so an oversized picture is refused before its chunks or
// markers are walked.
ImageSize ProbeImage(const uint8_t* data, size_t size, size_t maxPixels) {
  if (!data || size == 0) throw std::runtime_error("cannot decode an empty image");
  ImageSize out;
  switch (DetectImageFormat(data, size)) {
    case ImageFormat::Png: {
      // The shortest length worth reading: signature 8, IHDR chunk 25, empty IEND 12, 45 in all.
      // The type sits at 12, behind signature and length, so width and height follow at 16 and 20.
      if (size < 8 + 25 + 12 || std::memcmp(data + 12, "IHDR", 4) != 0)
        throw std::runtime_error("PNG decode failed: no image header");
      const uint32_t w = Be32(data + 16), h = Be32(data + 20);
      if (!FitsIn(w, h, maxPixels)) throw std::runtime_error(TooLarge("PNG", w, h, maxPixels));
      ProbePngChunks(data, size);
      out.width = int(w);
      out.height = int(h);
      return out;
    }
    case ImageFormat::Jpeg: {
      JpegError err{};
      JpegDecompressGuard g;
      g.cinfo.err = jpeg_std_error(&err.mgr);
      err.mgr.error_exit = JpegErrorExit;
      err.mgr.emit_message = JpegEmitMessage;
      jpeg_create_decompress(&g.cinfo);
      g.live = true;
      if (!JpegProbeHeader(&err, &g.cinfo, data, size))
        throw std::runtime_error(std::string("JPEG decode failed: ") + err.message);
      if (!FitsIn(g.cinfo.image_width, g.cinfo.image_height, maxPixels))
        throw std::runtime_error(TooLarge("JPEG", g.cinfo.image_width, g.cinfo.image_height, maxPixels));
      ProbeJpegMarkers(data, size);
      out.width = int(g.cinfo.image_width);
      out.height = int(g.cinfo.image_height);
      return out;
    }
    case ImageFormat::Unknown:
      break;
  }
  throw std::runtime_error("unknown image format (neither PNG nor JPEG)");
}

// Encodes through libpng at a zlib level of 0 to 9, collecting the file in memory. Alpha is stored
// only when at least one pixel is not fully opaque.
std::vector<uint8_t> EncodePng(const ImageData& img, int zlibLevel, const std::atomic<bool>* stop) {
  CheckImage(img);
  if (zlibLevel < 0 || zlibLevel > 9) throw std::runtime_error("PNG level must be 0 to 9");
  bool opaque = true;
  for (size_t i = 3; i < img.rgba.size(); i += 4) {
    if (img.rgba[i] != 255) {
      opaque = false;
      break;
    }
  }
  std::vector<uint8_t> out;
  // Only a first guess to save reallocations; PngWrite lets the vector grow as needed.
  out.reserve(img.rgba.size() / 4);
  PngContext ctx{};
  ctx.out = &out;
  ctx.stop = stop;
  PngWriteGuard g;
  g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
  if (!g.png) throw std::runtime_error("PNG encoder could not start");
  g.info = png_create_info_struct(g.png);
  if (!g.info) throw std::runtime_error("PNG encoder could not start");
  std::vector<png_bytep> rows(img.height);
  for (int y = 0; y < img.height; ++y)
    rows[y] = const_cast<uint8_t*>(img.rgba.data()) + size_t(y) * img.width * 4;
  if (!PngWriteAll(&ctx, g.png, g.info, &img, zlibLevel, opaque, rows.data()))
    throw std::runtime_error(std::string("PNG encode failed: ") + ctx.message);
  return out;
}

namespace {

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Appends one chunk: length, type, data, CRC over type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  // The pointer is taken after the resize, which may move the storage. An empty chunk such as IEND
  // adds 12 bytes, its CRC covering the type alone.
  const size_t at = out.size();
  out.resize(at + 12 + size);
  uint8_t* p = out.data() + at;
  PutBe32(p, uint32_t(size));
  std::memcpy(p + 4, type, 4);
  if (size) std::memcpy(p + 8, data, size);
  PutBe32(p + 8 + size, libdeflate_crc32(0, p + 4, 4 + size));
}

// The writer's working buffers, kept by each thread between pictures: fresh multi-megabyte
// buffers are mapped, faulted in page by page and unmapped again for every picture, which cost
// more than the filtering. ReleasePngScratch() gives them back.
struct PngScratch {
  std::vector<uint8_t> raw;
  std::unique_ptr<uint8_t[]> packed;
  size_t packedCapacity = 0;
};
// One set for each thread, so encoders on different threads need no lock.
thread_local PngScratch t_pngScratch;

struct Compressor {
  libdeflate_compressor* c;
  explicit Compressor(int level) : c(libdeflate_alloc_compressor(level)) {}
  ~Compressor() {
    if (c) libdeflate_free_compressor(c);
  }
};

}  // namespace

// Frees the calling thread's buffers only. Swapping with an empty vector gives the memory back,
// which clear() would not. The capacity must go to 0 along with the buffer, or the next
// EncodePngFast would take the missing buffer for a large enough one.
void ReleasePngScratch() {
  std::vector<uint8_t>().swap(t_pngScratch.raw);
  t_pngScratch.packed.reset();
  t_pngScratch.packedCapacity = 0;
}

// Writes the PNG by hand: filter all rows, compress them in one libdeflate call, wrap the result
// in three chunks. Levels run to 12, libdeflate's range. The output is of the kind DecodePngDirect
// reads.
std::vector<uint8_t> EncodePngFast(const ImageData& img, int level, const std::atomic<bool>* stop) {
  CheckImage(img);
  if (level < 0 || level > 12) throw std::runtime_error("PNG level must be 0 to 12");
  auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  bool opaque = true;
  for (size_t i = 3; i < img.rgba.size(); i += 4) {
    if (img.rgba[i] != 255) {
      opaque = false;
      break;
    }
  }
  const size_t w = size_t(img.width), h = size_t(img.height), bpp = opaque ? 3 : 4;
  const size_t stride = 1 + w * bpp;
  // Filtered scan lines: a filter byte (2, Up) and the row as differences to the row above. Up
  // costs a subtraction a byte; Paeth made files 3% smaller for 15% more time.
  std::vector<uint8_t>& raw = t_pngScratch.raw;
  raw.resize(stride * h);  // every byte is written below
  // The zeros stand for the row above the first one, so that row is stored unchanged.
  std::vector<uint8_t> prev(w * bpp, 0), cur(w * bpp);
  for (size_t y = 0; y < h; ++y) {
    if (stopped()) throw std::runtime_error("PNG encode failed: stopped");
    const uint8_t* src = img.rgba.data() + y * w * 4;
    if (opaque) {
      for (size_t x = 0; x < w; ++x) {
        cur[x * 3] = src[x * 4];
        cur[x * 3 + 1] = src[x * 4 + 1];
        cur[x * 3 + 2] = src[x * 4 + 2];
      }
    } else {
      std::memcpy(cur.data(), src, w * 4);
    }
    uint8_t* dst = raw.data() + y * stride;
    dst[0] = 2;
    // Differences wrap at 256: 4 below 250 is stored as 10, and the decoder's 250 + 10 wraps back
    // to 4.
    for (size_t i = 0; i < w * bpp; ++i) dst[1 + i] = uint8_t(cur[i] - prev[i]);
    // Makes this row the one above for the next. cur then holds an old row, which the next round
    // overwrites completely.
    prev.swap(cur);
  }
  Compressor z(level);
  if (!z.c) throw std::runtime_error("PNG encoder could not start");
  // Left uninitialised: only the part the compressor writes is ever touched.
  const size_t bound = libdeflate_zlib_compress_bound(z.c, raw.size());
  // The buffer only grows, so a smaller picture reuses the one from a larger picture before it.
  if (t_pngScratch.packedCapacity < bound) {
    t_pngScratch.packed.reset(new uint8_t[bound]);
    t_pngScratch.packedCapacity = bound;
  }
  uint8_t* packed = t_pngScratch.packed.get();
  const size_t packedSize = libdeflate_zlib_compress(z.c, raw.data(), raw.size(), packed, bound);
  // libdeflate returns 0 when the result does not fit the space given.
  if (packedSize == 0) throw std::runtime_error("PNG encode failed: compression failed");
  // The compression is one call that cannot be interrupted, so a stop asked for meanwhile is
  // noticed here.
  if (stopped()) throw std::runtime_error("PNG encode failed: stopped");

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> out(8);
  // The exact final size: signature 8, IHDR 25, IDAT's 12 bytes around the data and IEND 12. The
  // chunks are then appended without reallocation.
  out.reserve(8 + 25 + 12 + packedSize + 12);
  std::memcpy(out.data(), kSignature, 8);
  uint8_t ihdr[13];
  PutBe32(ihdr, uint32_t(w));
  PutBe32(ihdr + 4, uint32_t(h));
  ihdr[8] = 8;                 // bit depth
  ihdr[9] = opaque ? 2 : 6;    // RGB or RGBA
  ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filtering, not interlaced
  PutChunk(out, "IHDR", ihdr, sizeof ihdr);
  PutChunk(out, "IDAT", packed, packedSize);
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const ImageData& img, int quality) {
  return EncodeJpeg(img, quality, false);
}

// With fullChroma the colour is kept at full resolution instead of libjpeg's default subsampling.
// Transparency is lost, as JPEG stores no alpha.
std::vector<uint8_t> EncodeJpeg(const ImageData& img, int quality, bool fullChroma) {
  CheckImage(img);
  if (quality < 1 || quality > 100) throw std::runtime_error("JPEG quality must be 1 to 100");
  JpegError err{};
  JpegCompressGuard g;
  g.cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  jpeg_create_compress(&g.cinfo);
  g.live = true;
  if (!JpegWriteAll(&err, &g, &img, quality, fullChroma))
    throw std::runtime_error(std::string("JPEG encode failed: ") + err.message);
  // Copies the result out, because the guard frees libjpeg's buffer on return.
  return std::vector<uint8_t>(g.buffer, g.buffer + g.size);
}
