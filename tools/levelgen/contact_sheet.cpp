/*
 * Draws stored pictures and their level templates onto one large cairo surface and saves it as a
 * PNG. Both layouts work out the full sheet size first, then give WriteSheet a callback that walks
 * categories and levels, reading each category's template file once. PaintPicture returns the
 * scale it used, and the paired layout needs that to bring difference areas from picture pixels to
 * sheet positions. A missing template or picture throws, which ends the drawing before any sheet
 * is written.
 */
#include "contact_sheet.h"

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "content_builder.h"
#include "platform/media/image_codec.h"
#include "template_file.h"

namespace fs = std::filesystem;

namespace levelgen {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  const std::string s = ss.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string FindPicture(const std::string& dir, Style category, bool copy, int index) {
  // JPEG is tried first, so it wins when a level has files in both formats.
  for (PictureFormat f : {PictureFormat::Jpeg, PictureFormat::Png}) {
    const std::string p = ContentBuilder::PicturePath(dir, category, copy, index, f);
    if (fs::exists(p)) return p;
  }
  return "";
}

namespace {

// Copies decoded RGBA pixels into a new surface, which the caller must destroy. RGB24 keeps each
// pixel in a 32-bit word with red in bits 16 to 23, so whole words are written and alpha is
// dropped.
cairo_surface_t* ToSurface(const ImageData& img) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Rows are stepped by cairo's stride, in bytes, since cairo decides the row length.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
    const uint8_t* in = &img.rgba[size_t(y) * img.width * 4];
    for (int x = 0; x < img.width; ++x)
      row[x] = (uint32_t(in[x * 4]) << 16) | (uint32_t(in[x * 4 + 1]) << 8) | in[x * 4 + 2];
  }
  // Cairo must be told that the pixels were changed behind its back, or it may use stale cached
  // data.
  cairo_surface_mark_dirty(s);
  return s;
}

void Label(cairo_t* cr, double x, double y, const std::string& text, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

namespace {

// A category's level templates by level index; a level asked for that has none is an error.
struct CategoryLevels {
  CategoryLevels(const std::string& dir, Style cat)
      : cat(cat), templates(TemplateFile::Read((fs::path(dir) / (std::string(StyleName(cat)) + ".json")).string())) {
    // The map points into this object's own template list, so that list must not change while the
    // map is in use. If an index occurs twice, the later entry wins.
    for (const LevelTemplate& l : templates.levels) byIndex[l.index] = &l;
  }
  const LevelTemplate& Of(int level) const {
    const auto found = byIndex.find(level);
    if (found == byIndex.end())
      throw std::runtime_error(std::string(StyleName(cat)) + " level " + std::to_string(level) + " has no template");
    return *found->second;
  }
  Style cat;
  CategoryTemplates templates;
  std::map<int, const LevelTemplate*> byIndex;
};

// Paints one stored picture of a level, scaled to `width` at (x, y); returns the scale.
double PaintPicture(cairo_t* cr, const std::string& dir, Style cat, bool copy, int level, double x, double y,
                    int width) {
  const std::string path = FindPicture(dir, cat, copy, level);
  if (path.empty())
    throw std::runtime_error(std::string(StyleName(cat)) + " level " + std::to_string(level) + " has no picture");
  const ImageData img = DecodeImage(ReadFileBytes(path));
  cairo_surface_t* s = ToSurface(img);
  // Only the width sets the scale, so the height follows the picture's own proportions. A 1600
  // pixel wide picture in a 400 wide cell gives k = 0.25.
  const double k = double(width) / img.width;
  // Save and restore keep the shift, scale and source from leaking into whatever is drawn next.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, k, k);
  cairo_set_source_surface(cr, s, 0, 0);
  // The filter belongs to the current source pattern, so it has to be set after the surface
  // becomes the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
  return k;
}

// A sheet of the given size on the paper colour, drawn by `draw`, written to `out` as PNG.
template <class Draw>
void WriteSheet(const std::string& out, int width, int height, Draw draw) {
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.96, 0.95, 0.93);
  cairo_paint(cr);
  // Cairo handles are plain pointers with no destructors, so they are released by hand before the
  // exception travels on.
  try {
    draw(cr);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(sheet);
    throw;
  }
  cairo_destroy(cr);
  cairo_surface_flush(sheet);
  // The status is kept until the surface has been released, so a failed write does not leak it.
  const cairo_status_t st = cairo_surface_write_to_png(sheet, out.c_str());
  cairo_surface_destroy(sheet);
  if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + out);
}

void MakeOverview(const PreviewOptions& o) {
  const int cw = o.cellWidth, ch = cw * 3 / 4, gap = 8, labelH = 18, titleH = 44;
  // At least one column is forced, because the row count and the cell positions divide by this
  // number.
  const int perRow = std::max(1, o.perRow);
  // Rounds up so that a partly filled last row gets its space: 12 levels at 10 to a row give (12 +
  // 9) / 10 = 2 rows.
  const int rows = (int(o.levels.size()) + perRow - 1) / perRow;
  const int width = gap + perRow * (cw + gap);
  const int catH = titleH + rows * (labelH + ch + gap);
  const int height = int(o.categories.size()) * catH + gap;
  WriteSheet(o.out, width, height, [&](cairo_t* cr) {
    for (size_t ci = 0; ci < o.categories.size(); ++ci) {
      const CategoryLevels levels(o.dir, o.categories[ci]);
      const double y0 = double(ci) * catH + gap;
      Label(cr, gap, y0 + 28, StyleName(levels.cat), 28);
      for (size_t li = 0; li < o.levels.size(); ++li) {
        const int level = o.levels[li];
        const LevelTemplate& lt = levels.Of(level);
        const double x = gap + double(li % perRow) * (cw + gap);
        const double y = y0 + titleH + double(li / perRow) * (labelH + ch + gap);
        // The clip holds the label to its cell, so a long scene name cannot run into the next one.
        // The restore lifts it before the picture is painted.
        cairo_save(cr);
        cairo_rectangle(cr, x, y, cw, labelH);
        cairo_clip(cr);
        // Level indexes start at 0 but labels start at 1, so index 0 reads as 1.
        Label(cr, x, y + 13, std::to_string(level + 1) + " " + lt.scene, 11);
        cairo_restore(cr);
        PaintPicture(cr, o.dir, levels.cat, false, level, x, y + labelH, cw);
      }
    }
  });
}

}  // namespace

void ContactSheet::Make(const PreviewOptions& o) {
  if (o.overview) return MakeOverview(o);
  const int cw = o.cellWidth, ch = cw * 3 / 4, gap = 12, pairGap = 36, labelH = 30;
  // With the default options a pair is 2 * 400 + 12 = 812 wide, the sheet is 36 + 2 * 848 = 1732
  // wide, and eight levels fill four rows.
  const int pairW = 2 * cw + gap;
  const int perRow = std::max(1, o.pairsPerRow);
  const int rowsPerCat = (int(o.levels.size()) + perRow - 1) / perRow;
  const int titleH = 44;
  const int width = pairGap + perRow * (pairW + pairGap);
  const int catH = titleH + rowsPerCat * (labelH + ch + pairGap);
  const int height = int(o.categories.size()) * catH + pairGap;

  WriteSheet(o.out, width, height, [&](cairo_t* cr) {
    for (size_t ci = 0; ci < o.categories.size(); ++ci) {
      const CategoryLevels levels(o.dir, o.categories[ci]);
      const double y0 = double(ci) * catH + pairGap;
      Label(cr, pairGap, y0 + 28, StyleName(levels.cat), 28);
      for (size_t li = 0; li < o.levels.size(); ++li) {
        const int level = o.levels[li];
        const LevelTemplate& lt = levels.Of(level);
        const double x = pairGap + double(li % perRow) * (pairW + pairGap);
        const double y = y0 + titleH + double(li / perRow) * (labelH + ch + pairGap);
        Label(cr, x, y + 20, "Level " + std::to_string(level + 1) + "  (" + std::to_string(lt.differences.size()) +
                                  " differences, " + std::to_string(lt.timeLimit) + " s)", 17);
        // Side 0 is the Original and side 1 the Copy; the same areas are outlined on both.
        for (int side = 0; side < 2; ++side) {
          const double px = x + side * (cw + gap), py = y + labelH;
          const double k = PaintPicture(cr, o.dir, levels.cat, side == 1, level, px, py, cw);
          for (const Area& a : lt.differences) {
            // Drawing text leaves a current point behind, and an arc would be joined to it by a
            // line, so the path is cleared first.
            cairo_new_path(cr);
            const double ax = px + a.x * k, ay = py + a.y * k, aw = a.w * k, ah = a.h * k;
            if (a.shape == Shape::Ellipse) {
              // A unit circle is stretched to the area's size. The path survives the restore,
              // while the scale does not, so the strokes below keep an even width.
              cairo_save(cr);
              cairo_translate(cr, ax + aw / 2, ay + ah / 2);
              cairo_scale(cr, aw / 2, ah / 2);
              cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
              cairo_restore(cr);
            } else {
              cairo_rectangle(cr, ax, ay, aw, ah);
            }
            // A wide dark line under a narrow yellow one keeps the outline visible on light and
            // dark pictures. Preserving the path lets the second stroke reuse it.
            cairo_set_line_width(cr, 4);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, 2);
            cairo_set_source_rgb(cr, 1.0, 0.9, 0.1);
            cairo_stroke(cr);
          }
        }
      }
    }
  });
}

}  // namespace levelgen
