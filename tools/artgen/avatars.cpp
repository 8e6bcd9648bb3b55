// Sixteen friendly round portraits, 256x256, made from a table of looks: skin tone, hair style
// and colour, eyes, shirt, background and a few accessories.
#include <cmath>
#include <string>

#include "art_generators.h"
#include "canvas.h"
#include "palette.h"

namespace {

enum class Hair { kShort, kLong, kBun, kCurly, kSpiky, kBob, kPonytail, kCap, kSidePart, kTwinTails, kScarf, kBuzz };
enum class Eyes { kRound, kHappy, kWink };
enum Extra : unsigned {
  kNone = 0, kGlasses = 1, kHeadband = 2, kEarrings = 4, kBow = 8, kHeadphones = 16,
  kFlower = 32, kFreckles = 64, kBeard = 128, kBlush = 256,
};

struct Look {
  unsigned bg, skin, hair, shirt, extra_color;
  Hair style;
  Eyes eyes;
  unsigned extras;
};

// clang-format off
const Look kLooks[16] = {
    {0x9ED2F5, 0xF6D2B8, 0x6B4230, 0xFF7A6E, 0,        Hair::kShort,     Eyes::kRound, kNone},
    {0xFFD0B0, 0xD9A27E, 0x2B2230, 0x35B4B0, 0xF4A21E, Hair::kLong,      Eyes::kHappy, kEarrings | kBlush},
    {0xFFE38A, 0x8A5A3C, 0x241C22, 0x8E6FD8, 0x4A3A50, Hair::kCurly,     Eyes::kRound, kGlasses},
    {0xB8EBCB, 0xFBE0CC, 0xF2C45A, 0xE8598C, 0xE8598C, Hair::kBob,       Eyes::kRound, kBow | kBlush},
    {0xCDBDF5, 0xC99772, 0x3D2A22, 0xF4A21E, 0x5CA8EE, Hair::kSpiky,     Eyes::kWink,  kHeadphones},
    {0xFFB3A8, 0x5E3B2A, 0x1E1619, 0x4CC98A, 0xFFCB4F, Hair::kBun,       Eyes::kHappy, kEarrings | kBlush},
    {0x9FE0DC, 0xFCE3D6, 0xD8663A, 0x5CA8EE, 0,        Hair::kPonytail,  Eyes::kRound, kFreckles},
    {0xFFE7A0, 0xC48B62, 0x4A2E22, 0x4F6D9A, 0xF0505A, Hair::kCap,       Eyes::kRound, kNone},
    {0xBFE3FF, 0xAD7A56, 0x1F1A1E, 0x6E9B5A, 0x4A3A50, Hair::kSidePart,  Eyes::kRound, kGlasses | kBeard},
    {0xE2D4FF, 0xFBE4D4, 0xF58FB8, 0xFF9FC6, 0xFFCB4F, Hair::kTwinTails, Eyes::kHappy, kFlower | kBlush},
    {0xFFD9BE, 0xB98462, 0x2C7F7C, 0x2C9C97, 0,        Hair::kScarf,     Eyes::kRound, kBlush},
    {0xC4F0D4, 0x6E4532, 0xD9D4D8, 0x9A6A4E, 0x4A3A50, Hair::kBuzz,      Eyes::kHappy, kGlasses | kBeard},
    {0xFFC9DC, 0xF3CFB6, 0xE4E0E6, 0x8E6FD8, 0x4A3A50, Hair::kBun,       Eyes::kHappy, kGlasses | kEarrings},
    {0xFFDD8A, 0xBE8F6A, 0x3E7BD8, 0xFF7A6E, 0xFFFFFF, Hair::kSpiky,     Eyes::kHappy, kNone},
    {0xA8E3E0, 0xA66E4C, 0x5A3524, 0xFFCB4F, 0xE8598C, Hair::kCurly,     Eyes::kWink,  kHeadband | kBlush},
    {0xFFBFB0, 0xF7D7C0, 0x8A5BC8, 0x4A3A50, 0x35B4B0, Hair::kBob,       Eyes::kRound, kHeadphones},
};
// clang-format on

constexpr double kCx = 128, kFaceY = 124, kFaceRx = 58, kFaceRy = 64;

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double turn = 0) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, turn);
  cairo_scale(cr, rx, ry);
  Circle(cr, 0, 0, 1);
  cairo_restore(cr);
}

void Fill(cairo_t* cr, const Rgba& c) {
  SetColor(cr, c);
  cairo_fill(cr);
}

void Stroke(cairo_t* cr, const Rgba& c, double width) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, width);
  SetColor(cr, c);
  cairo_stroke(cr);
}

// The hair cap over the top of the head, closed by a fringe line from right to left.
void Cap(cairo_t* cr, double lift = 0) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, kCx, 118 - lift, 68, M_PI * 0.98, M_PI * 2.02);
}

void HairBack(cairo_t* cr, const Look& l, const Rgba& hair) {
  switch (l.style) {
    case Hair::kLong: RoundedRect(cr, 56, 78, 144, 170, 56); Fill(cr, hair.Darker(0.08)); break;
    case Hair::kBob: RoundedRect(cr, 54, 66, 148, 128, 58); Fill(cr, hair.Darker(0.08)); break;
    case Hair::kPonytail: Ellipse(cr, 196, 150, 24, 52, -0.35); Fill(cr, hair.Darker(0.08)); break;
    case Hair::kTwinTails:
      Ellipse(cr, 50, 168, 24, 56, 0.3);
      Ellipse(cr, 206, 168, 24, 56, -0.3);
      Fill(cr, hair.Darker(0.05));
      break;
    case Hair::kCurly:
      for (int i = 0; i < 11; ++i) {
        double a = M_PI * (0.85 + i * 0.13);
        Circle(cr, kCx + 66 * std::cos(a), 120 + 62 * std::sin(a), 26);
      }
      Fill(cr, hair);
      break;
    case Hair::kScarf:
      RoundedRect(cr, 50, 44, 156, 230, 76);
      Fill(cr, hair);
      break;
    default: break;
  }
}

void HairFront(cairo_t* cr, const Look& l, const Rgba& hair) {
  const Rgba shine = hair.Lighter(0.25);
  switch (l.style) {
    case Hair::kShort:
    case Hair::kBun:
      Cap(cr);
      cairo_curve_to(cr, 190, 92, 160, 78, 128, 82);
      cairo_curve_to(cr, 96, 80, 70, 96, 60, 122);
      Fill(cr, hair);
      if (l.style == Hair::kBun) {
        Circle(cr, kCx, 46, 28);
        Fill(cr, hair);
      }
      break;
    case Hair::kSidePart:
    case Hair::kPonytail:
      Cap(cr);
      cairo_curve_to(cr, 188, 88, 150, 74, 104, 96);
      cairo_curve_to(cr, 86, 104, 70, 112, 60, 124);
      Fill(cr, hair);
      break;
    case Hair::kLong:
      Cap(cr);
      cairo_curve_to(cr, 190, 100, 150, 70, 128, 72);
      cairo_curve_to(cr, 106, 70, 66, 100, 60, 134);
      Fill(cr, hair);
      break;
    case Hair::kBob:
    case Hair::kTwinTails:
      Cap(cr);
      cairo_line_to(cr, 192, 100);
      for (int i = 0; i < 6; ++i) {  // soft blunt bangs
        double x0 = 192 - i * 22.3, x1 = x0 - 22.3;
        cairo_curve_to(cr, x0 - 4, 104, x1 + 4, 104, x1, 96);
      }
      Fill(cr, hair);
      if (l.style == Hair::kTwinTails)
        for (double x : {62.0, 194.0}) {  // hair ties
          Circle(cr, x, 112, 9);
          Fill(cr, Hex(l.extra_color));
        }
      break;
    case Hair::kSpiky:
      cairo_move_to(cr, 60, 124);
      for (int i = 1; i < 12; ++i) {  // tufts leaning to the right
        double a = M_PI * (1.0 + i / 12.0) + ((i % 2) ? 0.07 : 0.0);
        double r = (i % 2) ? 84 : 68;
        cairo_line_to(cr, kCx + r * std::cos(a), 118 + r * std::sin(a));
      }
      cairo_line_to(cr, 196, 124);
      cairo_curve_to(cr, 180, 96, 160, 90, 140, 92);
      cairo_line_to(cr, 128, 80);
      cairo_line_to(cr, 116, 94);
      cairo_line_to(cr, 100, 84);
      cairo_curve_to(cr, 80, 92, 66, 104, 60, 124);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      SetColor(cr, hair);
      cairo_fill_preserve(cr);
      Stroke(cr, hair, 6);
      break;
    case Hair::kCurly:
      for (int i = 0; i < 7; ++i) Circle(cr, 74 + i * 18, 82 + (i % 2) * 6, 18);
      Fill(cr, hair);
      break;
    case Hair::kCap: {
      Rgba cap = Hex(l.extra_color);
      Cap(cr, 4);
      cairo_close_path(cr);
      FillVertical(cr, 48, 118, cap.Lighter(0.15), cap);
      Ellipse(cr, 150, 112, 66, 14, -0.08);
      Fill(cr, cap.Darker(0.15));
      Circle(cr, kCx, 50, 7);
      Fill(cr, cap.Darker(0.1));
      break;
    }
    case Hair::kScarf:
      Ellipse(cr, kCx, 74, 60, 22);
      Fill(cr, hair);
      break;
    case Hair::kBuzz:
      Cap(cr, -2);
      cairo_curve_to(cr, 186, 94, 160, 84, 128, 84);
      cairo_curve_to(cr, 96, 84, 70, 94, 60, 120);
      Fill(cr, hair.WithAlpha(0.9));
      break;
  }
  if (l.style != Hair::kCap && l.style != Hair::kBuzz && l.style != Hair::kScarf) {
    cairo_arc(cr, kCx - 6, 110, 54, M_PI * 1.25, M_PI * 1.45);
    Stroke(cr, shine.WithAlpha(0.6), 6);
  }
}

void Face(cairo_t* cr, const Look& l) {
  Rgba skin = Hex(l.skin), shade = skin.Darker(0.12);
  Rgba ink = Hex(0x3A2A33), hair = Hex(l.hair);
  if (l.style != Hair::kScarf) {
    Circle(cr, 70, 132, 13);
    Circle(cr, 186, 132, 13);
    Fill(cr, shade);
  }
  Ellipse(cr, kCx, kFaceY, kFaceRx, kFaceRy);
  Fill(cr, skin);
  // Brows.
  for (double x : {104.0, 152.0}) {
    cairo_move_to(cr, x - 11, 108);
    cairo_curve_to(cr, x - 5, 102, x + 5, 102, x + 11, 107);
  }
  Stroke(cr, (l.style == Hair::kScarf ? ink : hair.Darker(0.2)).WithAlpha(0.85), 5);
  // Eyes.
  for (int side = 0; side < 2; ++side) {
    double x = side ? 152 : 104, y = 128;
    bool closed = l.eyes == Eyes::kHappy || (l.eyes == Eyes::kWink && side == 1);
    if (closed) {
      cairo_move_to(cr, x - 10, y + 3);
      cairo_curve_to(cr, x - 5, y - 7, x + 5, y - 7, x + 10, y + 3);
      Stroke(cr, ink, 5);
    } else {
      Ellipse(cr, x, y, 8, 10);
      Fill(cr, ink);
      Circle(cr, x + 3, y - 4, 3.2);
      Fill(cr, Hex(0xFFFFFF));
    }
  }
  cairo_move_to(cr, 124, 142);
  cairo_curve_to(cr, 126, 146, 130, 146, 132, 142);
  Stroke(cr, shade.Darker(0.1), 4);
  if (l.extras & kBlush) {
    Ellipse(cr, 92, 152, 12, 7);
    Ellipse(cr, 164, 152, 12, 7);
    Fill(cr, Hex(0xFF7A8A, 0.32));
  }
  if (l.extras & kFreckles) {
    const double dots[][2] = {{84, 146}, {94, 146}, {89, 153}, {162, 146}, {172, 146}, {167, 153}};
    for (const auto& d : dots) Circle(cr, d[0], d[1], 2.2);
    Fill(cr, Hex(0xB86A4A, 0.6));
  }
  if (l.extras & kBeard) {
    cairo_move_to(cr, 72, 136);
    cairo_curve_to(cr, 76, 200, 180, 200, 184, 136);
    cairo_curve_to(cr, 170, 170, 150, 168, 128, 168);
    cairo_curve_to(cr, 106, 168, 86, 170, 72, 136);
    Fill(cr, hair);
    Ellipse(cr, 116, 160, 14, 6, 0.15);
    Ellipse(cr, 140, 160, 14, 6, -0.15);
    Fill(cr, hair.Lighter(0.15));
  }
  // Smile; an open one for the happy faces.
  if (l.eyes == Eyes::kHappy && !(l.extras & kBeard)) {
    cairo_move_to(cr, 112, 160);
    cairo_curve_to(cr, 116, 180, 140, 180, 144, 160);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x8E3B4A));
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    Ellipse(cr, kCx, 178, 12, 7);
    Fill(cr, Hex(0xFF8C98));
    cairo_reset_clip(cr);
  } else {
    cairo_move_to(cr, 114, 164);
    cairo_curve_to(cr, 120, 172, 136, 172, 142, 164);
    Stroke(cr, Hex(0x8E3B4A), 5);
  }
}

void Extras(cairo_t* cr, const Look& l) {
  Rgba accent = Hex(l.extra_color);
  if (l.extras & kGlasses) {
    Circle(cr, 104, 128, 19);
    Circle(cr, 152, 128, 19);
    SetColor(cr, Hex(0xFFFFFF, 0.18));
    cairo_fill_preserve(cr);
    Stroke(cr, accent, 5);
    cairo_move_to(cr, 123, 126);
    cairo_curve_to(cr, 126, 122, 130, 122, 133, 126);
    Stroke(cr, accent, 4);
  }
  if (l.extras & kEarrings) {
    Circle(cr, 70, 152, 6);
    Circle(cr, 186, 152, 6);
    Fill(cr, accent);
  }
  if (l.extras & kHeadband) {
    cairo_arc(cr, kCx, 120, 62, M_PI * 1.1, M_PI * 1.9);
    Stroke(cr, accent, 12);
  }
  if (l.extras & kHeadphones) {
    cairo_arc(cr, kCx, 124, 76, M_PI * 1.02, M_PI * 1.98);
    Stroke(cr, Hex(0x4A3A50), 12);
    for (double x : {56.0, 200.0}) RoundedRect(cr, x - 14, 108, 28, 50, 13);
    Fill(cr, accent);
  }
  if (l.extras & kBow) {
    double x = 180, y = 74;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - 26, y - 16); cairo_line_to(cr, x - 26, y + 16); cairo_close_path(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + 26, y - 16); cairo_line_to(cr, x + 26, y + 16); cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, accent);
    cairo_fill_preserve(cr);
    Stroke(cr, accent, 8);
    Circle(cr, x, y, 8);
    Fill(cr, accent.Darker(0.15));
  }
  if (l.extras & kFlower) {
    for (int i = 0; i < 5; ++i) {
      double a = i * 2 * M_PI / 5;
      Circle(cr, 186 + 10 * std::cos(a), 78 + 10 * std::sin(a), 8);
    }
    Fill(cr, Hex(0xFFFFFF));
    Circle(cr, 186, 78, 6);
    Fill(cr, accent);
  }
}

bool Avatar(const std::string& path, const Look& l) {
  Canvas c(256, 256);
  cairo_t* cr = c.cr();
  Rgba bg = Hex(l.bg), hair = Hex(l.hair), shirt = Hex(l.shirt);
  Circle(cr, 128, 128, 127.5);
  cairo_clip(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(110, 90, 20, 128, 128, 180);
  cairo_pattern_add_color_stop_rgb(p, 0, bg.Lighter(0.35).r, bg.Lighter(0.35).g, bg.Lighter(0.35).b);
  cairo_pattern_add_color_stop_rgb(p, 1, bg.r, bg.g, bg.b);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  Circle(cr, 128, 128, 112);
  Stroke(cr, Hex(0xFFFFFF, 0.18), 6);

  HairBack(cr, l, hair);
  Rgba skin = Hex(l.skin);
  RoundedRect(cr, 106, 168, 44, 48, 14);
  Fill(cr, skin.Darker(0.1));
  Ellipse(cr, kCx, 292, 116, 92);
  FillVertical(cr, 200, 300, shirt.Lighter(0.1), shirt.Darker(0.08));
  cairo_move_to(cr, 108, 202);
  cairo_curve_to(cr, 116, 222, 140, 222, 148, 202);
  Stroke(cr, shirt.Darker(0.18), 6);
  if (l.style == Hair::kScarf) {  // the scarf drapes over the shoulders
    cairo_move_to(cr, 60, 180);
    cairo_curve_to(cr, 80, 240, 176, 240, 196, 180);
    cairo_line_to(cr, 214, 256); cairo_line_to(cr, 42, 256); cairo_close_path(cr);
    Fill(cr, hair.Darker(0.06));
  }
  Face(c.cr(), l);
  HairFront(cr, l, hair);
  Extras(cr, l);
  cairo_reset_clip(cr);
  return c.Save(path);
}

}  // namespace

bool DrawAvatars(const std::string& root) {
  bool ok = true;
  for (int i = 0; i < 16; ++i) ok &= Avatar(root + "/avatar_" + std::to_string(i) + ".png", kLooks[i]);
  return ok;
}
