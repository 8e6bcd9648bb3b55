// Full-colour icons, 128x128. Objects (heart, coin, gem, star...) stand on their own; actions and
// settings are white glyphs on a round coloured button face, so they read on any background.
#include <cmath>
#include <functional>

#include "art_generators.h"
#include "canvas.h"
#include "palette.h"
#include "sprite_sheet.h"

namespace {

using Draw = std::function<void(cairo_t*)>;
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kOff = Hex(0xA9A1AE);  // face colour of a switched-off setting

bool Icon(SpriteSheet& sheet, const char* name, const Draw& draw) {
  Canvas c(128, 128);
  c.WithShadow(draw, 8, 0, 4, palette::Shadow(0.28));
  return sheet.Add(name, c);
}

void Gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double a) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  Circle(cr, 0, 0, 1);
  cairo_restore(cr);
  SetColor(cr, kWhite.WithAlpha(a));
  cairo_fill(cr);
}

// Round button face with a darker lip; glyphs are drawn around (64, 60).
void RoundFace(cairo_t* cr, const Rgba& c) {
  Circle(cr, 64, 64, 56);
  SetColor(cr, c.Darker(0.22));
  cairo_fill(cr);
  Circle(cr, 64, 60, 56);
  FillVertical(cr, 4, 116, c.Lighter(0.18), c.Darker(0.04));
  Gloss(cr, 64, 32, 36, 15, 0.14);
}

void WhiteStroke(cairo_t* cr, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, kWhite);
  cairo_stroke(cr);
}

void WhiteFill(cairo_t* cr) {
  SetColor(cr, kWhite);
  cairo_fill(cr);
}

// A slash across a switched-off glyph.
void OffSlash(cairo_t* cr, const Rgba& face) {
  cairo_move_to(cr, 34, 30);
  cairo_line_to(cr, 94, 90);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 16);
  SetColor(cr, face);
  cairo_stroke_preserve(cr);
  WhiteStroke(cr, 8);
}

void Arrow(cairo_t* cr, bool right) {
  double s = right ? 1 : -1;
  cairo_move_to(cr, 64 - s * 22, 60);
  cairo_line_to(cr, 64 + s * 18, 60);
  WhiteStroke(cr, 13);
  cairo_move_to(cr, 64 + s * 2, 40);
  cairo_line_to(cr, 64 + s * 24, 60);
  cairo_line_to(cr, 64 + s * 2, 80);
  WhiteStroke(cr, 13);
}

void Speaker(cairo_t* cr) {
  cairo_move_to(cr, 34, 50);
  cairo_line_to(cr, 46, 50);
  cairo_line_to(cr, 62, 36);
  cairo_line_to(cr, 62, 84);
  cairo_line_to(cr, 46, 70);
  cairo_line_to(cr, 34, 70);
  cairo_close_path(cr);
  SetColor(cr, kWhite);
  cairo_fill_preserve(cr);
  WhiteStroke(cr, 5);
}

void Notes(cairo_t* cr) {
  Circle(cr, 46, 80, 10);
  Circle(cr, 82, 74, 10);
  WhiteFill(cr);
  cairo_move_to(cr, 53, 80);
  cairo_line_to(cr, 53, 38);
  cairo_line_to(cr, 89, 32);
  cairo_line_to(cr, 89, 74);
  WhiteStroke(cr, 6);
  cairo_move_to(cr, 53, 42);
  cairo_line_to(cr, 89, 36);
  WhiteStroke(cr, 10);
}

void Phone(cairo_t* cr) {
  RoundedRect(cr, 50, 32, 28, 56, 7);
  WhiteStroke(cr, 6);
  cairo_move_to(cr, 60, 80);
  cairo_line_to(cr, 68, 80);
  WhiteStroke(cr, 4);
}

void Buzz(cairo_t* cr) {
  for (double side : {-1.0, 1.0}) {
    double x = 64 + side * 28;
    cairo_move_to(cr, x, 44);
    cairo_line_to(cr, x + side * 6, 52);
    cairo_line_to(cr, x, 60);
    cairo_line_to(cr, x + side * 6, 68);
    cairo_line_to(cr, x, 76);
    WhiteStroke(cr, 4.5);
  }
}

void Gear(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, 64, 60);
  for (int i = 0; i < 8; ++i) {
    cairo_save(cr);
    cairo_rotate(cr, i * M_PI / 4);
    RoundedRect(cr, -8, -36, 16, 20, 4);
    cairo_restore(cr);
  }
  Circle(cr, 0, 0, 26);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Tick(cairo_t* cr) {
  cairo_move_to(cr, 40, 60);
  cairo_line_to(cr, 57, 77);
  cairo_line_to(cr, 88, 44);
  WhiteStroke(cr, 14);
}

void GoldStar(cairo_t* cr, const Rgba& top, const Rgba& bottom, double gloss) {
  StarPath(cr, 64, 66, 54, 0.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 10);
  SetColor(cr, bottom);
  cairo_stroke_preserve(cr);
  FillVertical(cr, 12, 116, top, bottom);
  StarPath(cr, 64, 66, 34, 0.5);
  SetColor(cr, kWhite.WithAlpha(gloss));
  cairo_fill(cr);
}

void Heart(cairo_t* cr, const Rgba& top, const Rgba& bottom, double gloss) {
  HeartPath(cr, 64, 66, 108);
  FillVertical(cr, 12, 118, top, bottom);
  if (gloss > 0) {
    cairo_save(cr);
    cairo_translate(cr, 40, 40);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, 15, 9);
    Circle(cr, 0, 0, 1);
    cairo_restore(cr);
    SetColor(cr, kWhite.WithAlpha(gloss));
    cairo_fill(cr);
  }
}

void Coin(cairo_t* cr) {
  Circle(cr, 64, 66, 54);
  SetColor(cr, Hex(0xD9821A));
  cairo_fill(cr);
  Circle(cr, 64, 62, 54);
  FillVertical(cr, 8, 116, Hex(0xFFE07A), palette::kGold);
  Circle(cr, 64, 62, 41);
  cairo_set_line_width(cr, 5);
  SetColor(cr, Hex(0xE08E1C, 0.75));
  cairo_stroke(cr);
  StarPath(cr, 64, 64, 24, 0.48);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 5);
  SetColor(cr, Hex(0xE08E1C));
  cairo_stroke_preserve(cr);
  SetColor(cr, Hex(0xFFF0B8));
  cairo_fill(cr);
  Gloss(cr, 48, 34, 20, 10, 0.45);
}

void Diamond(cairo_t* cr) {
  struct P { double x, y; };
  const P L{14, 50}, TL{38, 22}, C{64, 22}, TR{90, 22}, R{114, 50}, G1{46, 50}, G2{82, 50}, B{64, 112};
  auto facet = [&](std::initializer_list<P> pts, unsigned hex) {
    bool first = true;
    for (const P& p : pts) {
      if (first) cairo_move_to(cr, p.x, p.y); else cairo_line_to(cr, p.x, p.y);
      first = false;
    }
    cairo_close_path(cr);
    SetColor(cr, Hex(hex));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, Hex(0xFFFFFF, 0.35));
    cairo_stroke(cr);
  };
  facet({L, TL, G1}, 0x8FD8FF);
  facet({TL, C, G1}, 0xC8EEFF);
  facet({C, G2, G1}, 0xA6E2FF);
  facet({C, TR, G2}, 0xD9F4FF);
  facet({TR, R, G2}, 0x6FC3F5);
  facet({L, G1, B}, 0x4FA8EC);
  facet({G1, G2, B}, 0x78C4F7);
  facet({G2, R, B}, 0x3A8FDA);
  StarPath(cr, 44, 34, 9, 0.3);
  SetColor(cr, kWhite.WithAlpha(0.9));
  cairo_fill(cr);
}

void Bulb(cairo_t* cr) {
  for (int i = 0; i < 5; ++i) {  // short rays above the bulb
    double a = -M_PI / 2 + (i - 2) * 0.55;
    cairo_move_to(cr, 64 + 46 * std::cos(a), 52 + 46 * std::sin(a));
    cairo_line_to(cr, 64 + 56 * std::cos(a), 52 + 56 * std::sin(a));
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 6);
  SetColor(cr, palette::kGold);
  cairo_stroke(cr);
  cairo_arc(cr, 64, 52, 32, M_PI * 0.78, M_PI * 2.22);
  cairo_line_to(cr, 76, 86);
  cairo_line_to(cr, 52, 86);
  cairo_close_path(cr);
  FillVertical(cr, 20, 86, Hex(0xFFF1A0), palette::kSun);
  RoundedRect(cr, 50, 86, 28, 10, 4);
  RoundedRect(cr, 52, 98, 24, 9, 4);
  SetColor(cr, Hex(0x8C8A9E));
  cairo_fill(cr);
  Gloss(cr, 52, 40, 9, 13, 0.6);
}

void Padlock(cairo_t* cr) {
  cairo_arc(cr, 64, 54, 22, M_PI, 2 * M_PI);
  cairo_line_to(cr, 86, 64);
  cairo_move_to(cr, 42, 64);
  cairo_line_to(cr, 42, 54);
  cairo_set_line_width(cr, 12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, Hex(0xB7B3C6));
  cairo_stroke(cr);
  RoundedRect(cr, 28, 58, 72, 56, 14);
  FillVertical(cr, 58, 114, Hex(0xFFD766), palette::kGold);
  Circle(cr, 64, 80, 8);
  cairo_rectangle(cr, 61, 82, 6, 16);
  SetColor(cr, Hex(0x8A5A1A));
  cairo_fill(cr);
  RoundedRect(cr, 36, 63, 56, 10, 5);
  SetColor(cr, kWhite.WithAlpha(0.35));
  cairo_fill(cr);
}

void ClockFace(cairo_t* cr) {
  Circle(cr, 64, 66, 52);
  SetColor(cr, palette::kCoral.Darker(0.15));
  cairo_fill(cr);
  Circle(cr, 64, 64, 52);
  FillVertical(cr, 12, 116, palette::kCoral.Lighter(0.15), palette::kCoral);
  Circle(cr, 64, 64, 40);
  FillVertical(cr, 24, 104, kWhite, Hex(0xF2EEF2));
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    double r0 = (i % 3 == 0) ? 30 : 33;
    cairo_move_to(cr, 64 + r0 * std::cos(a), 64 + r0 * std::sin(a));
    cairo_line_to(cr, 64 + 36 * std::cos(a), 64 + 36 * std::sin(a));
  }
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, palette::kInk.WithAlpha(0.5));
  cairo_stroke(cr);
  cairo_move_to(cr, 64, 64);
  cairo_line_to(cr, 64, 40);
  cairo_move_to(cr, 64, 64);
  cairo_line_to(cr, 80, 72);
  cairo_set_line_width(cr, 6);
  SetColor(cr, palette::kInk);
  cairo_stroke(cr);
  Circle(cr, 64, 64, 5);
  SetColor(cr, palette::kCoral);
  cairo_fill(cr);
}

void Infinity(cairo_t* cr) {
  for (int i = 0; i <= 200; ++i) {
    double t = i * 2 * M_PI / 200;
    double d = 1 + std::sin(t) * std::sin(t);
    double x = 64 + 50 * std::cos(t) / d, y = 64 + 50 * std::sin(t) * std::cos(t) / d;
    if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(14, 0, 114, 0);
  cairo_pattern_add_color_stop_rgb(p, 0, palette::kLavender.r, palette::kLavender.g, palette::kLavender.b);
  cairo_pattern_add_color_stop_rgb(p, 1, palette::kBerry.r, palette::kBerry.g, palette::kBerry.b);
  cairo_set_source(cr, p);
  cairo_set_line_width(cr, 15);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_pattern_destroy(p);
}

void AdVideo(cairo_t* cr) {
  RoundedRect(cr, 12, 28, 104, 78, 18);
  SetColor(cr, palette::kLavender.Darker(0.22));
  cairo_fill(cr);
  RoundedRect(cr, 12, 24, 104, 78, 18);
  FillVertical(cr, 24, 102, palette::kLavender.Lighter(0.2), palette::kLavender);
  cairo_move_to(cr, 54, 46);
  cairo_line_to(cr, 80, 63);
  cairo_line_to(cr, 54, 80);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, kWhite);
  cairo_fill_preserve(cr);
  WhiteStroke(cr, 8);
  RoundedRect(cr, 76, 8, 46, 30, 12);
  FillVertical(cr, 8, 38, Hex(0xFFE07A), palette::kGold);
  CenteredText(cr, "AD", 99, 23, 19);
  SetColor(cr, Hex(0x7A4A10));
  cairo_fill(cr);
}

struct RoundIconDef {
  const char* name;
  Rgba face;
  std::function<void(cairo_t*, const Rgba&)> glyph;
};

}  // namespace

bool DrawIcons(SpriteSheet& sheet) {
  using namespace palette;
  bool ok = true;
  ok &= Icon(sheet, "heart", [](cairo_t* cr) { Heart(cr, Hex(0xFF7C86), Hex(0xE23B54), 0.5); });
  ok &= Icon(sheet, "heart_empty", [](cairo_t* cr) {
    Heart(cr, Hex(0xE6E0E8), Hex(0xC4BBC8), 0.35);
  });
  ok &= Icon(sheet, "hint", Bulb);
  ok &= Icon(sheet, "coin", Coin);
  ok &= Icon(sheet, "diamond", Diamond);
  ok &= Icon(sheet, "star", [](cairo_t* cr) { GoldStar(cr, Hex(0xFFE27A), kGold, 0.35); });
  ok &= Icon(sheet, "star_empty", [](cairo_t* cr) { GoldStar(cr, Hex(0xE6E0E8), Hex(0xC4BBC8), 0.2); });
  ok &= Icon(sheet, "lock", Padlock);
  ok &= Icon(sheet, "clock", ClockFace);
  ok &= Icon(sheet, "infinity", Infinity);
  ok &= Icon(sheet, "ad_video", AdVideo);

  const RoundIconDef round[] = {
      {"check", kMint, [](cairo_t* cr, const Rgba&) { Tick(cr); }},
      {"close", kRed,
       [](cairo_t* cr, const Rgba&) {
         cairo_move_to(cr, 44, 40); cairo_line_to(cr, 84, 80);
         cairo_move_to(cr, 84, 40); cairo_line_to(cr, 44, 80);
         WhiteStroke(cr, 14);
       }},
      {"plus", kMint,
       [](cairo_t* cr, const Rgba&) {
         cairo_move_to(cr, 64, 36); cairo_line_to(cr, 64, 84);
         cairo_move_to(cr, 40, 60); cairo_line_to(cr, 88, 60);
         WhiteStroke(cr, 14);
       }},
      {"home", kTeal,
       [](cairo_t* cr, const Rgba& face) {
         cairo_move_to(cr, 34, 58); cairo_line_to(cr, 64, 32); cairo_line_to(cr, 94, 58);
         WhiteStroke(cr, 10);
         RoundedRect(cr, 42, 52, 44, 38, 6);
         WhiteFill(cr);
         RoundedRect(cr, 57, 68, 14, 22, 4);
         SetColor(cr, face);
         cairo_fill(cr);
       }},
      {"next", kMint, [](cairo_t* cr, const Rgba&) { Arrow(cr, true); }},
      {"back", kLavender, [](cairo_t* cr, const Rgba&) { Arrow(cr, false); }},
      {"replay", kGold,
       [](cairo_t* cr, const Rgba&) {
         // Clockwise circle open at the top, the arrowhead closing it.
         double a0 = -M_PI / 2 + 0.75, a1 = 1.5 * M_PI - 0.2, r = 22;
         cairo_arc(cr, 64, 62, r, a0, a1);
         WhiteStroke(cr, 11);
         double ex = 64 + r * std::cos(a1), ey = 62 + r * std::sin(a1);
         double dx = -std::sin(a1), dy = std::cos(a1), nx = std::cos(a1), ny = std::sin(a1);
         cairo_move_to(cr, ex + dx * 16, ey + dy * 16);
         cairo_line_to(cr, ex - dx * 2 + nx * 13, ey - dy * 2 + ny * 13);
         cairo_line_to(cr, ex - dx * 2 - nx * 13, ey - dy * 2 - ny * 13);
         cairo_close_path(cr);
         SetColor(cr, kWhite);
         cairo_fill_preserve(cr);
         WhiteStroke(cr, 4);
       }},
      {"play", kMint,
       [](cairo_t* cr, const Rgba&) {
         cairo_move_to(cr, 52, 38); cairo_line_to(cr, 84, 60); cairo_line_to(cr, 52, 82);
         cairo_close_path(cr);
         SetColor(cr, kWhite);
         cairo_fill_preserve(cr);
         WhiteStroke(cr, 10);
       }},
      {"gear", Hex(0x7C8BC9),
       [](cairo_t* cr, const Rgba& face) {
         Gear(cr);
         Circle(cr, 64, 60, 11);
         SetColor(cr, face);
         cairo_fill(cr);
       }},
      {"profile", kSky,
       [](cairo_t* cr, const Rgba&) {
         Circle(cr, 64, 46, 15);
         WhiteFill(cr);
         cairo_move_to(cr, 36, 86);
         cairo_curve_to(cr, 36, 62, 92, 62, 92, 86);
         cairo_close_path(cr);
         SetColor(cr, kWhite);
         cairo_fill_preserve(cr);
         WhiteStroke(cr, 6);
       }},
      {"sound_on", kTeal,
       [](cairo_t* cr, const Rgba&) {
         Speaker(cr);
         cairo_arc(cr, 64, 60, 13, -0.8, 0.8);
         WhiteStroke(cr, 6);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 64, 60, 25, -0.8, 0.8);
         WhiteStroke(cr, 6);
       }},
      {"sound_off", kOff,
       [](cairo_t* cr, const Rgba&) {
         Speaker(cr);
         cairo_move_to(cr, 74, 50); cairo_line_to(cr, 92, 70);
         cairo_move_to(cr, 92, 50); cairo_line_to(cr, 74, 70);
         WhiteStroke(cr, 7);
       }},
      {"music_on", kLavender, [](cairo_t* cr, const Rgba&) { Notes(cr); }},
      {"music_off", kOff, [](cairo_t* cr, const Rgba& face) { Notes(cr); OffSlash(cr, face); }},
      {"vib_on", kCoral, [](cairo_t* cr, const Rgba&) { Phone(cr); Buzz(cr); }},
      {"vib_off", kOff, [](cairo_t* cr, const Rgba& face) { Phone(cr); OffSlash(cr, face); }},
  };
  for (const auto& def : round)
    ok &= Icon(sheet, def.name, [&](cairo_t* cr) {
      RoundFace(cr, def.face);
      def.glyph(cr, def.face);
    });
  return ok;
}
