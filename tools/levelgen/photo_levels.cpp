/*
 * Turns a folder of photos into picture pairs, where the copy differs from the original in a set
 * number of feathered areas, plus one JSON template that describes them. Run sorts the files,
 * decodes them, crops and scales them through Fit, and hands each result to Make. Make tries
 * random areas and edits, with ApplyEdit reading the original and writing the copy, and takes back
 * trials that change too little. Its random numbers depend only on the seed and the level index,
 * so the order in which parallel jobs finish does not matter. A photo that fails to decode or to
 * yield enough differences is reported and skipped.
 */
#include "photo_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "contact_sheet.h"
#include "content_builder.h"
#include "level_rules.h"
#include "rng.h"

namespace fs = std::filesystem;

namespace levelgen {

const char* PhotoEditName(PhotoEdit e) {
  switch (e) {
    case PhotoEdit::Recolour: return "recolour";
    case PhotoEdit::Mirror: return "mirror";
    case PhotoEdit::Clone: return "clone";
    case PhotoEdit::Erase: return "erase";
    case PhotoEdit::Scale: return "scale";
  }
  return "?";
}

// The name becomes a folder and a file name under outDir, so '/' and '.' are refused, which also
// rules out "..". Explicit ranges keep the test independent of the locale.
bool PhotoLevels::SafeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Alpha is preset to 255 and only the three colour channels are written, so the result is opaque
// whatever the photo held. width and height must be positive, as both are divisors.
ImageData PhotoLevels::Fit(const ImageData& photo, int width, int height) {
  if (photo.width <= 0 || photo.height <= 0) throw std::runtime_error("empty photo");
  // Largest centred crop with the level's aspect ratio.
  double cw = photo.width, ch = photo.width * double(height) / width;
  // The full width needs more rows than the photo has, so use the full height and trim the sides.
  // For 4000 by 2000 fitted to 800 by 600, ch would be 3000; instead ch = 2000, cw is about 2667
  // and about 667 columns go from each side.
  if (ch > photo.height) {
    ch = photo.height;
    cw = photo.height * double(width) / height;
  }
  const double cx0 = (photo.width - cw) / 2, cy0 = (photo.height - ch) / 2;
  const double sx = cw / width, sy = ch / height;
  ImageData out;
  out.width = width;
  out.height = height;
  out.rgba.assign(size_t(width) * height * 4, 255);
  // Box filter when shrinking (every source pixel under a target pixel counts), bilinear when
  // growing; both in plain integer-free maths so the result is the same everywhere.
  auto src = [&](int x, int y, int c) {
    // Repeats the border pixels, because the bilinear branch can ask for column -1 or one past the
    // end.
    x = std::clamp(x, 0, photo.width - 1);
    y = std::clamp(y, 0, photo.height - 1);
    return double(photo.rgba[(size_t(y) * photo.width + x) * 4 + c]);
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double acc[3] = {0, 0, 0};
      if (sx > 1 || sy > 1) {
        const double fx0 = cx0 + x * sx, fx1 = fx0 + sx, fy0 = cy0 + y * sy, fy1 = fy0 + sy;
        double wsum = 0;
        for (int yy = int(std::floor(fy0)); yy < int(std::ceil(fy1)); ++yy) {
          // Weights are the overlap of each source pixel with the target pixel's footprint. With
          // cx0 = 0, sx = 2.5 and x = 1 the footprint runs from 2.5 to 5, so columns 2, 3 and 4
          // weigh 0.5, 1 and 1.
          const double wy = std::min(fy1, yy + 1.0) - std::max(fy0, double(yy));
          for (int xx = int(std::floor(fx0)); xx < int(std::ceil(fx1)); ++xx) {
            const double wgt = wy * (std::min(fx1, xx + 1.0) - std::max(fx0, double(xx)));
            for (int c = 0; c < 3; ++c) acc[c] += wgt * src(xx, yy, c);
            wsum += wgt;
          }
        }
        for (double& a : acc) a /= wsum;
      } else {
        // Maps pixel centre to pixel centre, hence the two halves. A photo already at the target
        // size gives fx = x and tx = 0, an exact copy. At double size, x = 0 gives fx = -0.25, a
        // blend of columns -1 and 0.
        const double fx = cx0 + (x + 0.5) * sx - 0.5, fy = cy0 + (y + 0.5) * sy - 0.5;
        const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        const double tx = fx - ix, ty = fy - iy;
        for (int c = 0; c < 3; ++c)
          acc[c] = (src(ix, iy, c) * (1 - tx) + src(ix + 1, iy, c) * tx) * (1 - ty) +
                   (src(ix, iy + 1, c) * (1 - tx) + src(ix + 1, iy + 1, c) * tx) * ty;
      }
      uint8_t* o = &out.rgba[(size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::clamp(std::lround(acc[c]), 0L, 255L));
    }
  }
  return out;
}

namespace {

// Weight of an edit at a pixel: 1 well inside the area, falling smoothly to 0 at its edge and 0
// outside, so the edit never leaks.
double Feather(const Area& a, int px, int py) {
  if (!a.Contains(px, py)) return 0;
  double d;  // 0 at the edge, 1 at the centre
  // u and v run from -1 to 1 across the box, measured at pixel centres so that both sides fade
  // alike.
  const double u = (px + 0.5 - a.x) / a.w * 2 - 1, v = (py + 0.5 - a.y) / a.h * 2 - 1;
  if (a.shape == Shape::Ellipse)
    d = 1 - std::sqrt(u * u + v * v);
  else
    d = std::min(1 - std::abs(u), 1 - std::abs(v));
  // Full strength is reached 30% of the way in from the edge to the centre: 15 pixels for a
  // rectangle 100 wide. The smoothstep below flattens both ends of the ramp, so no visible seam
  // appears; halfway along it the weight is 0.5.
  const double t = std::clamp(d / 0.3, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Moves the pixel towards rgb by wgt and leaves alpha alone. The clamp matters for Erase, whose
// patch can leave the range 0 to 255.
void Blend(ImageData& img, int x, int y, const double rgb[3], double wgt) {
  uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
  for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(std::lround(p[c] + (rgb[c] - p[c]) * wgt), 0L, 255L));
}

const uint8_t* At(const ImageData& img, int x, int y) {
  x = std::clamp(x, 0, img.width - 1);
  y = std::clamp(y, 0, img.height - 1);
  return &img.rgba[(size_t(y) * img.width + x) * 4];
}

// src and dst must be separate images: Mirror, Clone and Scale read pixels that the loop may
// already have overwritten in dst. A larger t makes hue shifts smaller, 140 to 200 at t = 0 but 80
// to 120 at t = 1.
void ApplyEdit(PhotoEdit e, const ImageData& src, ImageData& dst, const Area& a, Rng& rng, double t) {
  // The random values are drawn before the switch, even those the chosen edit ignores, so each
  // kind uses up the same number of draws. Adding or removing one changes the later areas for the
  // same seed.
  const double hueShift = rng.Sign() * rng.Uniform(140 - 60 * t, 200 - 80 * t);
  // At least 1.2 widths to either side, so the cloned patch comes from beyond the area itself.
  const int cloneDx = int(rng.Sign() * rng.Uniform(a.w * 1.2, a.w * 2.5));
  const int cloneDy = int(rng.Uniform(-a.h, a.h));
  // A step below 1 between samples enlarges the content: by 1.35 at t = 0 and 1.25 at t = 1.
  const double scale = 1.0 / (1.35 - 0.1 * t);
  for (int y = a.y; y < a.y + a.h; ++y) {
    for (int x = a.x; x < a.x + a.w; ++x) {
      const double wgt = Feather(a, x, y);
      if (wgt <= 0) continue;
      double rgb[3];
      const uint8_t* p = At(src, x, y);
      switch (e) {
        case PhotoEdit::Recolour: {
          const Rgb c = Rgb{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
          double h, s, l;
          c.ToHsl(h, s, l);
          // Greys get colour, coloured things a new hue.
          const Rgb n = s < 0.15 ? Rgb::Hsl(h + hueShift, 0.5, l) : Rgb::Hsl(h + hueShift, s, l);
          rgb[0] = n.r * 255, rgb[1] = n.g * 255, rgb[2] = n.b * 255;
          break;
        }
        case PhotoEdit::Mirror: {
          // Reflects within the box: with a.x = 10 and a.w = 5, column 10 reads 14 and column 12
          // reads itself.
          const uint8_t* q = At(src, 2 * a.x + a.w - 1 - x, y);
          for (int c = 0; c < 3; ++c) rgb[c] = q[c];
          break;
        }
        case PhotoEdit::Clone: {
          const uint8_t* q = At(src, x + cloneDx, y + cloneDy);
          for (int c = 0; c < 3; ++c) rgb[c] = q[c];
          break;
        }
        case PhotoEdit::Erase: {
          // Smooth fill from the box border (a Coons patch of the four edges).
          const double u = (x - a.x + 0.5) / a.w, v = (y - a.y + 0.5) / a.h;
          const uint8_t *l = At(src, a.x - 1, y), *r = At(src, a.x + a.w, y), *tp = At(src, x, a.y - 1), *b = At(src, x, a.y + a.h);
          const uint8_t *c00 = At(src, a.x - 1, a.y - 1), *c10 = At(src, a.x + a.w, a.y - 1), *c01 = At(src, a.x - 1, a.y + a.h),
                        *c11 = At(src, a.x + a.w, a.y + a.h);
          // Adds the left-right and top-bottom blends, then subtracts the corner blend that both
          // contain. With a uniform border of 100 this is 100 + 100 - 100 = 100.
          for (int c = 0; c < 3; ++c)
            rgb[c] = (1 - u) * l[c] + u * r[c] + (1 - v) * tp[c] + v * b[c] -
                     ((1 - u) * (1 - v) * c00[c] + u * (1 - v) * c10[c] + (1 - u) * v * c01[c] + u * v * c11[c]);
          break;
        }
        case PhotoEdit::Scale: {
          const double cx = a.x + a.w / 2.0, cy = a.y + a.h / 2.0;
          // Samples the nearest pixel at a reduced distance from the centre, so the middle of the
          // area grows and its rim is pushed out of view.
          const uint8_t* q = At(src, int(std::lround(cx + (x + 0.5 - cx) * scale - 0.5)), int(std::lround(cy + (y + 0.5 - cy) * scale - 0.5)));
          for (int c = 0; c < 3; ++c) rgb[c] = q[c];
          break;
        }
      }
      Blend(dst, x, y, rgb, wgt);
    }
  }
}

}  // namespace

// differences and edits grow together, so entry i of one belongs to entry i of the other. Throws
// if the wanted count is not reached.
PhotoLevel PhotoLevels::Make(const ImageData& fitted, int index, uint64_t seed) {
  PhotoLevel out;
  out.original = fitted;
  out.copy = fitted;
  out.level.index = index;
  out.level.width = fitted.width;
  out.level.height = fitted.height;
  out.level.timeLimit = LevelRules::TimeLimit(index);
  const int wanted = LevelRules::DifferenceCount(index);
  const double t = LevelRules::Difficulty(index);
  Rng rng(Rng::Mix(seed, 0x9407ull, uint64_t(index)));
  // A new kind of edit must be added here and in ApplyEdit, and the counts of 5 below must grow
  // with it.
  const PhotoEdit edits[] = {PhotoEdit::Recolour, PhotoEdit::Mirror, PhotoEdit::Clone, PhotoEdit::Erase, PhotoEdit::Scale};
  int used[5] = {};
  for (int attempt = 0; attempt < 400 && int(out.level.differences.size()) < wanted; ++attempt) {
    Area a;
    a.shape = rng.Chance(0.7) ? Shape::Ellipse : Shape::Rectangle;
    const double side = rng.Uniform(150 - 60 * t, 220 - 90 * t);
    a.w = std::max(LevelRules::kMinBoxSide, int(side * rng.Uniform(0.8, 1.25)));
    a.h = std::max(LevelRules::kMinBoxSide, int(side * rng.Uniform(0.8, 1.25)));
    // The 2-pixel margin on each side gives rng.Int a valid range and gives Erase real border
    // pixels to read. A box too big for the picture ends the search.
    if (a.w + 4 > fitted.width || a.h + 4 > fitted.height) break;
    a.x = rng.Int(2, fitted.width - a.w - 2);
    a.y = rng.Int(2, fitted.height - a.h - 2);
    bool clash = false;
    // Keeps areas apart, so that the difference measured below comes from this edit and not from
    // an earlier one.
    for (const Area& o : out.level.differences) clash = clash || a.ToBox().Near(o.ToBox(), 10);
    if (clash) continue;
    std::vector<double> w(5);
    // Favours kinds used less so far: the weight is 1 when unused, 1/3 after one use and 1/5 after
    // two. Only accepted edits count.
    for (int k = 0; k < 5; ++k) w[k] = 1.0 / (1 + 2.0 * used[k]);
    const int k = rng.Weighted(w);
    // Edit in place and put the area back if the change is too faint.
    std::vector<uint8_t> saved;
    for (int y = a.y; y < a.y + a.h; ++y) {
      const auto row = out.copy.rgba.begin() + (ptrdiff_t(y) * out.copy.width + a.x) * 4;
      saved.insert(saved.end(), row, row + ptrdiff_t(a.w) * 4);
    }
    ApplyEdit(edits[k], out.original, out.copy, a, rng, t);
    // A rejected trial still uses up one of the 400 attempts. saved holds the box rows packed
    // together, a.w * 4 bytes each, so they are copied back row by row.
    if (MeanDifference(out.original, out.copy, a) <= LevelRules::kMinMeanDifference) {
      for (int y = a.y; y < a.y + a.h; ++y)
        std::copy(saved.begin() + ptrdiff_t(y - a.y) * a.w * 4, saved.begin() + ptrdiff_t(y - a.y + 1) * a.w * 4,
                  out.copy.rgba.begin() + (ptrdiff_t(y) * out.copy.width + a.x) * 4);
      continue;
    }
    out.level.differences.push_back(a);
    out.edits.push_back(edits[k]);
    ++used[k];
  }
  if (int(out.level.differences.size()) < wanted)
    throw std::runtime_error("photo for level " + std::to_string(index) + " is too plain for " + std::to_string(wanted) + " differences");
  return out;
}

int PhotoLevels::Run(const PhotoOptions& o) {
  if (!SafeName(o.category)) throw std::invalid_argument("category must be letters, digits, '_' or '-'");
  if (!fs::is_directory(o.inDir)) throw std::runtime_error(o.inDir + ": not a folder");
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(o.inDir))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory order is unspecified; sorting ties level numbers to file names.
  std::sort(files.begin(), files.end());
  // Photos are told apart by their bytes, not their names.
  std::vector<std::pair<fs::path, std::vector<uint8_t>>> photos;
  for (const fs::path& f : files) {
    std::vector<uint8_t> bytes = ReadFileBytes(f.string());
    if (DetectImageFormat(bytes.data(), bytes.size()) == ImageFormat::Unknown) continue;
    photos.emplace_back(f, std::move(bytes));
  }
  if (photos.empty()) throw std::runtime_error(o.inDir + ": no JPEG or PNG photos");
  for (const char* type : {"Original", "Copy"}) fs::create_directories(fs::path(o.outDir) / o.category / type);
  // Decode and fit first, so a photo that does not decode leaves no gap in the level numbers.
  std::vector<ImageData> fitted(photos.size());
  std::vector<std::string> errors(photos.size());
  // Each job writes only its own slot in vectors sized beforehand, so no lock is needed. Errors
  // are caught inside the job and kept as text; an empty string marks success.
  ParallelFor(int(photos.size()), o.jobs, [&](int i) {
    try {
      fitted[size_t(i)] = Fit(DecodeImage(photos[size_t(i)].second), LevelRules::kWidth, LevelRules::kHeight);
    } catch (const std::exception& e) {
      errors[size_t(i)] = e.what();
    }
  });
  std::vector<int> good;
  for (size_t i = 0; i < photos.size(); ++i) {
    if (errors[i].empty())
      good.push_back(int(i));
    else
      std::fprintf(stderr, "twinpix-levels: skipped %s: %s\n", photos[i].first.filename().string().c_str(), errors[i].c_str());
  }
  std::vector<LevelTemplate> levels(good.size());
  std::vector<std::string> makeErrors(good.size());
  ParallelFor(int(good.size()), o.jobs, [&](int g) {
    // Numbers follow positions in good: if the second of three photos does not decode and
    // firstIndex is 10, the others become 10 and 11. A photo that fails from here on leaves its
    // number unused.
    const int index = o.firstIndex + g;
    try {
      const PhotoLevel lv = Make(fitted[size_t(good[size_t(g)])], index, o.seed);
      const char* ext = PictureExtension(o.encode.format);
      for (int side = 0; side < 2; ++side)
        WriteFileAtomically((fs::path(o.outDir) / o.category / (side ? "Copy" : "Original") / (std::to_string(index) + "." + ext)).string(),
                            EncodePicture(side ? lv.copy : lv.original, o.encode));
      // Reached only once both pictures are written, so the template lists no level without its
      // pair.
      levels[size_t(g)] = lv.level;
    } catch (const std::exception& e) {
      makeErrors[size_t(g)] = photos[size_t(good[size_t(g)])].first.filename().string() + ": " + e.what();
    }
  });
  CategoryTemplates t;
  t.category = o.category;
  for (size_t g = 0; g < good.size(); ++g) {
    if (!makeErrors[g].empty()) {
      std::fprintf(stderr, "twinpix-levels: skipped %s\n", makeErrors[g].c_str());
      continue;
    }
    t.levels.push_back(levels[g]);
  }
  const std::string text = TemplateFile::ToJson(t);
  WriteFileAtomically((fs::path(o.outDir) / (o.category + ".json")).string(), std::vector<uint8_t>(text.begin(), text.end()));
  return int(t.levels.size());
}

}  // namespace levelgen
