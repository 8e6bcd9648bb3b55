// Menu pieces: the level-grid tiles (tintable), the category tabs and the title wordmark.
#include <cmath>
#include <string>

#include "art_generators.h"
#include "canvas.h"
#include "palette.h"
#include "sprite_sheet.h"

namespace {

const Rgba kWhite = Hex(0xFFFFFF);

// Tile and TileBadge only test for kLocked. Solved and unlocked tiles therefore get the same
// pixels under two names, and any look other than kLocked gets a tick as its badge.
enum class TileLook { kSolved, kUnlocked, kLocked };

// Tiles stay grey-scale so the theme colour tints them. The game draws the number and lays the
// corner badge out itself, so neither is part of the tile.
bool Tile(SpriteSheet& sheet, const char* name, TileLook look) {
  Canvas c(220, 220);
  bool locked = look == TileLook::kLocked;
  c.WithShadow(
      [&](cairo_t* cr) {
        Rgba top = locked ? Hex(0xDCD7DF) : kWhite, bottom = locked ? Hex(0xC9C3CD) : Hex(0xEEEAF0);
        // A darker slab 196 high goes down first, then a face 184 high at the same top. The 12
        // pixels left showing, from y 196 to 208, form the tile's lower edge.
        RoundedRect(cr, 14, 12, 192, 196, 40);
        SetColor(cr, locked ? Hex(0xA9A2AE) : Hex(0xBDB6C1));
        cairo_fill(cr);
        RoundedRect(cr, 14, 12, 192, 184, 40);
        FillVertical(cr, 12, 196, top, bottom);
        RoundedRect(cr, 30, 20, 160, 64, 30);
        SetColor(cr, kWhite.WithAlpha(locked ? 0.25 : 0.5));
        cairo_fill(cr);
      },
      14, 0, 6, palette::Shadow(0.22));
  return sheet.Add(name, c);
}

// The round badge on a tile's corner: a padlock on locked tiles, a tick on solved ones.
bool TileBadge(SpriteSheet& sheet, const char* name, TileLook look) {
  Canvas c(68, 68);
  const bool locked = look == TileLook::kLocked;
  const double bx = 34, by = 33;
  c.WithShadow(
      [&](cairo_t* g) {
        Circle(g, bx, by, 26);
        SetColor(g, locked ? Hex(0x8F8795) : Hex(0x7D7483));
        cairo_fill(g);
        cairo_set_line_cap(g, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(g, CAIRO_LINE_JOIN_ROUND);
        SetColor(g, kWhite);
        if (locked) {
          // Cairo's y axis points down, so the arc from pi to 2 pi is the upper half circle, the
          // shackle. Its ends sit at by - 3, one pixel inside the body that starts at by - 4, so
          // the body covers the round caps.
          cairo_arc(g, bx, by - 3, 8, M_PI, 2 * M_PI);
          cairo_set_line_width(g, 4.5);
          cairo_stroke(g);
          RoundedRect(g, bx - 12, by - 4, 24, 19, 4.5);
          cairo_fill(g);
        } else {
          cairo_move_to(g, bx - 11, by + 1);
          cairo_line_to(g, bx - 3.5, by + 8.5);
          cairo_line_to(g, bx + 11, by - 8);
          cairo_set_line_width(g, 6);
          cairo_stroke(g);
        }
      },
      6, 0, 2, palette::Shadow(0.25));
  return sheet.Add(name, c);
}

// Adds a four-pointed star to the path and leaves the painting to the caller. Each quarter runs
// from one tip to the next with both control points at the same spot, 0.15 r from the centre,
// which pulls the sides inwards. With i = 0 the curve goes from the top tip to the right one at
// (cx + r, cy).
void SparkleIcon(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx, cy - r);
  for (int i = 0; i < 4; ++i) {
    double a0 = -M_PI / 2 + i * M_PI / 2, a1 = a0 + M_PI / 2;
    cairo_curve_to(cr, cx + 0.15 * r * std::cos(a0 + 0.8), cy + 0.15 * r * std::sin(a0 + 0.8),
                   cx + 0.15 * r * std::cos(a0 + 0.8), cy + 0.15 * r * std::sin(a0 + 0.8),
                   cx + r * std::cos(a1), cy + r * std::sin(a1));
  }
  cairo_close_path(cr);
}

// Unlike SparkleIcon this paints itself, in whatever colour is current, and leaves the line width
// and cap changed. The body is not centred on cx: with r = 30 it spans cx - 21 to cx + 15, and the
// handle on the right reaches about cx + 28.
void CupIcon(cairo_t* cr, double cx, double cy, double r) {
  RoundedRect(cr, cx - r * 0.7, cy - r * 0.35, r * 1.2, r * 1.05, r * 0.28);
  cairo_fill(cr);
  cairo_arc(cr, cx + r * 0.55, cy + 0.1 * r, r * 0.3, -M_PI / 2, M_PI / 2);
  cairo_set_line_width(cr, r * 0.16);
  cairo_stroke(cr);
  // The three wisps of steam are separate subpaths, 0.35 r apart, painted by the single stroke
  // after the loop.
  for (double dx : {-0.35, 0.0, 0.35}) {
    cairo_move_to(cr, cx - r * 0.1 + dx * r, cy - r * 0.55);
    cairo_curve_to(cr, cx - r * 0.25 + dx * r, cy - r * 0.75, cx + r * 0.05 + dx * r,
                   cy - r * 0.85, cx - r * 0.1 + dx * r, cy - r * 1.05);
  }
  cairo_set_line_width(cr, r * 0.12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

// Any category other than "anime" gets the teal "Lifestyle" look, while the sprite name still uses
// the string passed in. Both states share one canvas size, so swapping the sprites does not change
// the tab's bounds.
bool Tab(SpriteSheet& sheet, const std::string& category, bool selected) {
  bool anime = category == "anime";
  Rgba tone = anime ? palette::kBerry : palette::kTeal;
  Canvas c(460, 140);
  c.WithShadow(
      [&](cairo_t* cr) {
        if (selected) {
          // The selected tab is raised: the dark slab ends at y 126 and the face at 116, leaving a
          // 10 pixel edge. The unselected one is a flat outlined shape.
          RoundedRect(cr, 12, 10, 436, 116, 44);
          SetColor(cr, tone.Darker(0.22));
          cairo_fill(cr);
          RoundedRect(cr, 12, 10, 436, 106, 44);
          FillVertical(cr, 10, 116, tone.Lighter(0.22), tone);
          RoundedRect(cr, 40, 16, 380, 38, 19);
          SetColor(cr, kWhite.WithAlpha(0.18));
          cairo_fill(cr);
        } else {
          RoundedRect(cr, 12, 14, 436, 106, 44);
          FillVertical(cr, 14, 120, Hex(0xFFFBF6), Hex(0xF1EAE6));
          RoundedRect(cr, 12, 14, 436, 106, 44);
          cairo_set_line_width(cr, 3);
          SetColor(cr, tone.WithAlpha(0.35));
          cairo_stroke(cr);
        }
        Rgba ink = selected ? kWhite : tone.Darker(0.1).WithAlpha(0.8);
        SetColor(cr, ink);
        // These are the middles of the two faces: 10 to 116 gives 63, and 14 to 120 gives 67.
        double cy = selected ? 63 : 67;
        const char* label = anime ? "Anime" : "Lifestyle";
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        // The label is measured at this size to place it, so it must equal the 52 passed to
        // CenteredText below.
        cairo_set_font_size(cr, 52);
        cairo_text_extents_t te;
        cairo_text_extents(cr, label, &te);
        // Centres icon, gap and label as one group on x = 230, half the canvas width. A label 200
        // wide makes a group of 282, so left is 89 and the label's centre is 89 + 82 + 100 = 271.
        double icon = 64, gap = 18, left = 230 - (icon + gap + te.width) / 2;
        if (anime) {
          SparkleIcon(cr, left + icon / 2, cy, 30);
          cairo_fill(cr);
        } else {
          // The shifts balance the cup's lopsided shape. At r = 30 the handle puts its middle
          // about 4 pixels right of cx, and the steam puts it about 6 above cy.
          CupIcon(cr, left + icon / 2 - 4, cy + 6, 30);
        }
        SetColor(cr, ink);
        CenteredText(cr, label, left + icon + gap + te.width / 2, cy, 52);
        cairo_fill(cr);
      },
      selected ? 14 : 8, 0, selected ? 6 : 3, palette::Shadow(selected ? 0.25 : 0.12));
  return sheet.Add("tab_" + category + (selected ? "_selected" : "_unselected"), c);
}

// "Twinpix" with its two i-dots drawn as a pair of little pictures: the twins of the name.
bool TitleLogo(SpriteSheet& sheet) {
  Canvas c(900, 300);
  const double kSize = 172, kDot = 28;
  const std::string word = "Tw\u0131np\u0131x";  // dotless i, the dots come next
  cairo_t* cr = c.cr();
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, kSize);
  cairo_text_extents_t all;
  cairo_text_extents(cr, word.c_str(), &all);
  // Text extents are relative to the pen position, so subtracting the bearings centres the ink
  // rather than the origin. y_bearing is negative because the ink starts above the baseline. The
  // extra 24 moves the word down to make room for the dots.
  double x0 = 450 - all.width / 2 - all.x_bearing, base = 150 - all.height / 2 - all.y_bearing + 24;
  // Finds the centre of the dotless i that follows the given prefix. The prefix's advance is where
  // the next glyph starts, and the bearing and half the width lead to the middle of its stem. The
  // argument must be an exact beginning of the word.
  auto dotX = [&](const std::string& before) {
    cairo_text_extents_t pre, i;
    cairo_text_extents(cr, before.c_str(), &pre);
    cairo_text_extents(cr, "\u0131", &i);
    return x0 + pre.x_advance + i.x_bearing + i.width / 2;
  };
  double d1 = dotX("Tw"), d2 = dotX("Tw\u0131np");
  cairo_text_extents_t stem;
  cairo_text_extents(cr, "\u0131", &stem);
  // Leaves 14 pixels between the top of the stem and the lower edge of the dot, before the dot is
  // tilted.
  double dotY = base + stem.y_bearing - kDot - 14;

  auto letters = [&](cairo_t* g) {
    cairo_select_font_face(g, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(g, kSize);
    cairo_move_to(g, x0, base);
    cairo_text_path(g, word.c_str());
  };
  // Only adds to the path. Cairo's save and restore do not cover the path, so both tilted squares
  // are still there for the caller to stroke.
  auto dots = [&](cairo_t* g, double grow) {
    for (double x : {d1, d2}) {
      cairo_save(g);
      cairo_translate(g, x, dotY);
      cairo_rotate(g, x == d1 ? -0.18 : 0.18);
      RoundedRect(g, -kDot - grow, -kDot - grow, 2 * (kDot + grow), 2 * (kDot + grow), 12 + grow);
      cairo_restore(g);
    }
  };
  c.WithShadow(
      [&](cairo_t* g) {
        // White rim around everything, then the gradient letters.
        letters(g);
        // Letters and dots are stroked as one path. Half of the 26 pixel line falls outside each
        // shape, so the rims of stem and dot, 13 pixels each, close the 14 pixel gap and join up.
        dots(g, 0);
        cairo_set_line_join(g, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(g, 26);
        SetColor(g, kWhite);
        cairo_stroke(g);
        // The stroke has used up the path, so the letters are built again, this time without the
        // dots, which get their own colours below.
        letters(g);
        // The tail of the p hangs below the baseline, where the gradient has ended, and takes the
        // last colour.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, base - all.height, 0, base);
        cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.78, 0.36);
        cairo_pattern_add_color_stop_rgb(p, 0.55, palette::kCoral.r, palette::kCoral.g, palette::kCoral.b);
        cairo_pattern_add_color_stop_rgb(p, 1, palette::kBerry.r, palette::kBerry.g, palette::kBerry.b);
        cairo_set_source(g, p);
        cairo_fill(g);
        cairo_pattern_destroy(p);
        for (int k = 0; k < 2; ++k) {
          double x = k ? d2 : d1;
          Rgba tone = k ? palette::kLavender : palette::kTeal;
          cairo_save(g);
          cairo_translate(g, x, dotY);
          // Position, angle and corner radius must match those in the dots lambda, or the picture
          // slips off its white rim.
          cairo_rotate(g, k ? 0.18 : -0.18);
          RoundedRect(g, -kDot, -kDot, 2 * kDot, 2 * kDot, 12);
          FillVertical(g, -kDot, kDot, tone.Lighter(0.25), tone);
          Circle(g, -8, -9, 7);
          SetColor(g, palette::kSun);
          cairo_fill(g);
          // The hills, like the sun above, use coordinates measured from the dot's centre, so they
          // tilt with it and stay inside the 28 pixel half-width.
          cairo_move_to(g, -19, 19); cairo_line_to(g, -3, 0); cairo_line_to(g, 6, 9);
          cairo_line_to(g, 13, 2); cairo_line_to(g, 21, 19); cairo_close_path(g);
          SetColor(g, kWhite.WithAlpha(0.9));
          cairo_fill(g);
          cairo_restore(g);
        }
      },
      18, 0, 9, palette::Shadow(0.35));
  return sheet.Add("title_logo", c);
}

}  // namespace

// Using &= rather than && means that a failed sprite does not stop the later ones from being
// drawn. Unlocked tiles have no badge sprite.
bool DrawMenuArt(SpriteSheet& sheet) {
  bool ok = Tile(sheet, "tile_solved", TileLook::kSolved);
  ok &= Tile(sheet, "tile_unlocked", TileLook::kUnlocked);
  ok &= Tile(sheet, "tile_locked", TileLook::kLocked);
  ok &= TileBadge(sheet, "tile_badge_solved", TileLook::kSolved);
  ok &= TileBadge(sheet, "tile_badge_locked", TileLook::kLocked);
  for (const char* cat : {"anime", "lifestyle"}) {
    ok &= Tab(sheet, cat, true);
    ok &= Tab(sheet, cat, false);
  }
  ok &= TitleLogo(sheet);
  return ok;
}
