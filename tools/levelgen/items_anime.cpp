// Characters and props of the Anime scenes.
#include "item_draw.h"

namespace levelgen {

namespace {

const Rgb kIris[] = {Rgb::Hex(0x3f7fd9), Rgb::Hex(0x2fa37a), Rgb::Hex(0x8a4fd0), Rgb::Hex(0xc0602a),
                     Rgb::Hex(0xd23a6a), Rgb::Hex(0x2a9cc0)};

void Eye(Painter& p, double cx, double cy, double ew, double eh, Rgb iris, bool closed) {
  const Rgb ink = Rgb::Hex(0x2a1a2e);
  if (closed) {  // a happy closed eye: an arch
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx - ew, cy + eh * 0.2); cairo_curve_to(c, cx - ew * 0.5, cy - eh * 0.6, cx + ew * 0.5, cy - eh * 0.6, cx + ew, cy + eh * 0.2); },
             ink, std::max(2.5, ew * 0.3));
    return;
  }
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx, cy, ew, eh); }, {1, 1, 1});
  cairo_save(p.Cr());
  path::Ellipse(p.Cr(), cx, cy, ew, eh);
  cairo_clip(p.Cr());
  p.Gradient([&](cairo_t* c) { path::Ellipse(c, cx, cy + eh * 0.1, ew * 0.8, eh * 0.88); }, iris.Darker(0.45), iris.Lighter(0.25));
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx, cy + eh * 0.12, ew * 0.38, eh * 0.45); }, iris.Darker(0.7));
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx, cy - eh * 0.8, ew * 1.2, eh * 0.4); }, ink, 0.35);
  cairo_restore(p.Cr());
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx - ew * 0.3, cy - eh * 0.3, ew * 0.3, eh * 0.22); }, {1, 1, 1});
  p.Flat([&](cairo_t* c) { path::Circle(c, cx + ew * 0.3, cy + eh * 0.42, ew * 0.13); }, {1, 1, 1}, 0.9);
  // Upper lashes: a thick arc with a flick at the outer end.
  p.Stroke([&](cairo_t* c) {
    cairo_move_to(c, cx - ew * 1.1, cy - eh * 0.45);
    cairo_curve_to(c, cx - ew * 0.6, cy - eh * 1.15, cx + ew * 0.6, cy - eh * 1.15, cx + ew * 1.15, cy - eh * 0.55);
  }, ink, std::max(2.5, ew * 0.28));
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx - ew * 0.5, cy + eh * 0.98); cairo_line_to(c, cx + ew * 0.5, cy + eh * 0.98); }, ink, 1.5, 0.6);
}

}  // namespace

void DrawCharacter(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const Rgb clothes = it.c[0], hair = it.c[1], skin = it.c[2];
  const Rgb iris = rng.Pick(kIris);
  const int hairStyle = it.variant % 4;
  const bool waving = (it.variant / 4) % 2 == 1;
  const bool happyEyes = rng.Chance(0.2);
  const double cx = w * 0.5, hr = std::min(w * 0.4, h * 0.24), hcy = hr + h * 0.02;
  const double neckY = hcy + hr * 0.92, hipY = h * 0.8;
  // Bare arms and legs in summer; sleeves and tights otherwise; a long coat, scarf and boots in
  // the cold.
  const bool summer = it.outfit == Outfit::Summer, winter = it.outfit == Outfit::Winter;
  const Rgb armColour = summer ? skin : clothes.Darker(0.06), legColour = summer ? skin : Rgb::Hex(0x3a3848);
  const double hem = winter ? h * 0.07 : h * 0.02;

  // Hair behind the head.
  if (hairStyle == 1) {
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, cx - hr * 1.05, hcy);
      cairo_curve_to(c, cx - hr * 1.2, hcy + hr * 1.2, cx - hr * 1.1, neckY + hr * 0.9, cx - hr * 0.8, neckY + hr * 1.0);
      cairo_line_to(c, cx + hr * 0.8, neckY + hr * 1.0);
      cairo_curve_to(c, cx + hr * 1.1, neckY + hr * 0.9, cx + hr * 1.2, hcy + hr * 1.2, cx + hr * 1.05, hcy);
      cairo_close_path(c);
    }, hair);
  } else if (hairStyle == 2) {
    // Twin tails swing out about 1.55 head radii; on a slim figure they come in to stay in the box.
    const double k = std::min(1.0, (w * 0.5 - 1) / (hr * 1.55));
    for (int s = -1; s <= 1; s += 2)
      p.Solid([&](cairo_t* c) {
        const double x = cx + s * hr * 0.95 * k;
        cairo_move_to(c, x, hcy - hr * 0.3);
        cairo_curve_to(c, x + s * hr * 0.7 * k, hcy, x + s * hr * 0.5 * k, hcy + hr * 1.3, x + s * hr * 0.15 * k, hcy + hr * 1.7);
        cairo_curve_to(c, x + s * hr * 0.05 * k, hcy + hr * 1.1, x - s * hr * 0.1 * k, hcy + hr * 0.4, x, hcy - hr * 0.3);
        cairo_close_path(c);
      }, hair);
  }
  // Legs and shoes.
  for (int s = -1; s <= 1; s += 2) {
    p.Solid([&](cairo_t* c) { path::RoundRect(c, cx + s * w * 0.09 - w * 0.06, hipY - 4, w * 0.12, h * 0.16, 4); }, legColour, kNoShade);
    if (winter)
      p.Solid([&](cairo_t* c) { path::RoundRect(c, cx + s * w * 0.1 - w * 0.075, h * 0.87, w * 0.15, h * 0.12, 4); }, Rgb::Hex(0x6a4a3a));
    else
      p.Solid([&](cairo_t* c) { path::Ellipse(c, cx + s * w * 0.1, h * 0.955, w * 0.1, h * 0.035); }, it.c[0].RotateHue(180).WithLightness(0.3));
  }
  // Arms: the left hangs, the right waves (or holds the hip).
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, cx - w * 0.16, neckY + h * 0.05);
    cairo_curve_to(c, cx - w * 0.3, neckY + h * 0.12, cx - w * 0.32, hipY - h * 0.08, cx - w * 0.3, hipY - h * 0.03);
    cairo_line_to(c, cx - w * 0.22, hipY - h * 0.04);
    cairo_curve_to(c, cx - w * 0.22, hipY - h * 0.12, cx - w * 0.18, neckY + h * 0.14, cx - w * 0.1, neckY + h * 0.1);
    cairo_close_path(c);
  }, armColour, kNoShade);
  if (waving) {
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, cx + w * 0.14, neckY + h * 0.06);
      cairo_curve_to(c, cx + w * 0.3, neckY + h * 0.02, cx + w * 0.36, neckY - h * 0.06, cx + w * 0.4, neckY - h * 0.14);
      cairo_line_to(c, cx + w * 0.47, neckY - h * 0.11);
      cairo_curve_to(c, cx + w * 0.42, neckY + h * 0.0, cx + w * 0.32, neckY + h * 0.1, cx + w * 0.12, neckY + h * 0.13);
      cairo_close_path(c);
    }, armColour, kNoShade);
    p.Solid([&](cairo_t* c) { path::Circle(c, cx + w * 0.44, neckY - h * 0.15, w * 0.065); }, skin, kNoShade);
  } else {
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, cx + w * 0.16, neckY + h * 0.05);
      cairo_curve_to(c, cx + w * 0.34, neckY + h * 0.1, cx + w * 0.36, hipY - h * 0.12, cx + w * 0.26, hipY - h * 0.08);
      cairo_line_to(c, cx + w * 0.2, hipY - h * 0.13);
      cairo_curve_to(c, cx + w * 0.26, hipY - h * 0.16, cx + w * 0.22, neckY + h * 0.12, cx + w * 0.1, neckY + h * 0.1);
      cairo_close_path(c);
    }, armColour, kNoShade);
  }
  // Clothes: a flared dress or a sailor-style top.
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, cx - w * 0.13, neckY);
    cairo_line_to(c, cx + w * 0.13, neckY);
    cairo_curve_to(c, cx + w * 0.2, neckY + h * 0.1, cx + w * 0.22, hipY - h * 0.05, cx + w * 0.3, hipY + hem);
    cairo_curve_to(c, cx + w * 0.1, hipY + hem + h * 0.03, cx - w * 0.1, hipY + hem + h * 0.03, cx - w * 0.3, hipY + hem);
    cairo_curve_to(c, cx - w * 0.22, hipY - h * 0.05, cx - w * 0.2, neckY + h * 0.1, cx - w * 0.13, neckY);
    cairo_close_path(c);
  }, clothes);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {cx - w * 0.14, neckY, cx, neckY + h * 0.08, cx + w * 0.14, neckY, cx + w * 0.1, neckY + h * 0.035, cx, neckY + h * 0.11, cx - w * 0.1, neckY + h * 0.035}); },
          clothes.Lighter(0.75), kThinOutline);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {cx - w * 0.05, neckY + h * 0.085, cx + w * 0.05, neckY + h * 0.085, cx + w * 0.07, neckY + h * 0.13, cx, neckY + h * 0.105, cx - w * 0.07, neckY + h * 0.13}); },
          clothes.RotateHue(150).Saturate(1.2), kThinOutline | kNoShade);
  if (winter) {
    const Rgb scarf = clothes.RotateHue(150).Saturate(1.1).WithLightness(0.5);
    p.Solid([&](cairo_t* c) { path::RoundRect(c, cx - w * 0.17, neckY - h * 0.015, w * 0.34, h * 0.05, h * 0.02); }, scarf);
    p.Solid([&](cairo_t* c) { path::RoundRect(c, cx + w * 0.04, neckY + h * 0.02, w * 0.08, h * 0.13, 3); }, scarf.Darker(0.08));
  }
  // Head.
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, cx - hr * 0.95, hcy - hr * 0.1);
    cairo_curve_to(c, cx - hr * 0.95, hcy + hr * 0.6, cx - hr * 0.4, hcy + hr * 0.95, cx, hcy + hr * 0.98);
    cairo_curve_to(c, cx + hr * 0.4, hcy + hr * 0.95, cx + hr * 0.95, hcy + hr * 0.6, cx + hr * 0.95, hcy - hr * 0.1);
    cairo_curve_to(c, cx + hr * 0.95, hcy - hr * 1.0, cx - hr * 0.95, hcy - hr * 1.0, cx - hr * 0.95, hcy - hr * 0.1);
    cairo_close_path(c);
  }, skin, kNoShade);
  // Eyes, blush, mouth.
  const double ey = hcy + hr * 0.2, ew = hr * 0.2, eh = hr * 0.28;
  Eye(p, cx - hr * 0.42, ey, ew, eh, iris, happyEyes);
  Eye(p, cx + hr * 0.42, ey, ew, eh, iris, happyEyes);
  for (int s = -1; s <= 1; s += 2)
    p.Flat([&](cairo_t* c) { path::Ellipse(c, cx + s * hr * 0.6, ey + eh * 1.25, hr * 0.16, hr * 0.07); }, Rgb::Hex(0xff7f9a), 0.45);
  if (rng.Chance(0.5))
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, cx - hr * 0.12, hcy + hr * 0.66);
      cairo_curve_to(c, cx - hr * 0.08, hcy + hr * 0.86, cx + hr * 0.08, hcy + hr * 0.86, cx + hr * 0.12, hcy + hr * 0.66);
      cairo_close_path(c);
    }, Rgb::Hex(0xd9405a), kThinOutline | kNoShade);
  else
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx - hr * 0.1, hcy + hr * 0.7); cairo_curve_to(c, cx - hr * 0.03, hcy + hr * 0.78, cx + hr * 0.03, hcy + hr * 0.78, cx + hr * 0.1, hcy + hr * 0.7); },
             Rgb::Hex(0x6a2a3a), 2.2);
  // Fringe with a side sweep (the face is not symmetric, so a mirror shows).
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, cx - hr * 1.08, hcy + (hairStyle == 3 ? hr * 0.1 : hr * 0.5));
    cairo_curve_to(c, cx - hr * 1.2, hcy - hr * 0.9, cx - hr * 0.5, hcy - hr * 1.2, cx, hcy - hr * 1.12);
    cairo_curve_to(c, cx + hr * 0.6, hcy - hr * 1.15, cx + hr * 1.2, hcy - hr * 0.8, cx + hr * 1.06, hcy + hr * 0.35);
    cairo_line_to(c, cx + hr * 0.85, hcy - hr * 0.15);
    cairo_line_to(c, cx + hr * 0.72, hcy + hr * 0.02);
    cairo_line_to(c, cx + hr * 0.55, hcy - hr * 0.42);
    cairo_line_to(c, cx + hr * 0.3, hcy - hr * 0.05);
    cairo_line_to(c, cx + hr * 0.05, hcy - hr * 0.5);
    cairo_curve_to(c, cx - hr * 0.2, hcy - hr * 0.2, cx - hr * 0.45, hcy - hr * 0.1, cx - hr * 0.7, hcy - hr * 0.05);
    cairo_line_to(c, cx - hr * 0.82, hcy - hr * 0.3);
    cairo_line_to(c, cx - hr * 0.9, hcy + hr * 0.1);
    cairo_close_path(c);
    if (hairStyle == 3) {  // spikes on top, their tips kept inside the box
      const double tip0 = std::max(1.0, hcy - hr * 1.4), tip1 = std::max(1.0, hcy - hr * 1.45);
      path::Polygon(c, {cx - hr * 0.5, hcy - hr * 0.95, cx - hr * 0.3, tip0, cx - hr * 0.05, hcy - hr * 1.05});
      path::Polygon(c, {cx, hcy - hr * 1.05, cx + hr * 0.35, tip1, cx + hr * 0.45, hcy - hr * 0.95});
    }
  }, hair, kGloss);
  // A shine band on the hair.
  p.Stroke([&](cairo_t* c) { cairo_arc(c, cx - hr * 0.05, hcy - hr * 0.05, hr * 0.82, M_PI * 1.2, M_PI * 1.55); }, hair.Lighter(0.45), hr * 0.09, 0.8);
}

void DrawBow(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  for (int s = -1; s <= 1; s += 2)
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, w / 2, h / 2);
      cairo_curve_to(c, w / 2 + s * w * 0.2, h * 0.0, w / 2 + s * w * 0.5, h * 0.05, w / 2 + s * w * 0.46, h * 0.45);
      cairo_curve_to(c, w / 2 + s * w * 0.44, h * 0.8, w / 2 + s * w * 0.2, h * 0.95, w / 2, h / 2);
      cairo_close_path(c);
    }, it.c[0], kThinOutline);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w / 2, h / 2, w * 0.1, h * 0.18); }, it.c[0].Lighter(0.1), kThinOutline);
}

void DrawHat(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  if (it.variant == 1) {  // cap, brim to the right
    p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.72, h * 0.78, w * 0.27, h * 0.14); }, it.c[0].Darker(0.15));
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, w * 0.06, h * 0.85);
      cairo_curve_to(c, w * 0.05, h * 0.1, w * 0.75, h * 0.05, w * 0.78, h * 0.8);
      cairo_close_path(c);
    }, it.c[0], kGloss);
    return;
  }
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w / 2, h * 0.75, w * 0.49, h * 0.22); }, Rgb::Hex(0xf0d58a));
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.22, h * 0.75);
    cairo_curve_to(c, w * 0.2, h * 0.05, w * 0.8, h * 0.05, w * 0.78, h * 0.75);
    cairo_close_path(c);
  }, Rgb::Hex(0xf0d58a));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.215, h * 0.55, w * 0.57, h * 0.14); }, it.c[0], kThinOutline);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.7, h * 0.6, w * 0.08, h * 0.12); }, it.c[0].Lighter(0.2), kThinOutline);
}

void DrawTorii(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb red = it.c[0];
  for (int s = -1; s <= 1; s += 2) {
    p.Solid([&](cairo_t* c) { path::Polygon(c, {w / 2 + s * w * 0.3 - w * 0.045, h * 0.12, w / 2 + s * w * 0.3 + w * 0.045, h * 0.12, w / 2 + s * w * 0.32 + w * 0.05, h, w / 2 + s * w * 0.32 - w * 0.05, h}); }, red);
    p.Solid([&](cairo_t* c) { cairo_rectangle(c, w / 2 + s * w * 0.32 - w * 0.06, h * 0.92, w * 0.12, h * 0.08); }, {0.15, 0.12, 0.15});
  }
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.1, h * 0.28, w * 0.8, h * 0.06); }, red);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.46, h * 0.12, w * 0.08, h * 0.17); }, red);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.02, h * 0.04);
    cairo_curve_to(c, w * 0.3, h * 0.1, w * 0.7, h * 0.1, w * 0.98, h * 0.04);
    cairo_line_to(c, w * 0.95, h * 0.14);
    cairo_curve_to(c, w * 0.7, h * 0.17, w * 0.3, h * 0.17, w * 0.05, h * 0.14);
    cairo_close_path(c);
  }, {0.16, 0.12, 0.16});
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.04, h * 0.12);
    cairo_curve_to(c, w * 0.3, h * 0.16, w * 0.7, h * 0.16, w * 0.96, h * 0.12);
    cairo_line_to(c, w * 0.94, h * 0.2);
    cairo_curve_to(c, w * 0.7, h * 0.23, w * 0.3, h * 0.23, w * 0.06, h * 0.2);
    cairo_close_path(c);
  }, red);
}

void DrawStoneLantern(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb stone = it.c[0];
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.2, h * 0.88, w * 0.6, h * 0.12); }, stone);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.4, h * 0.55, w * 0.2, h * 0.34); }, stone);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.25, h * 0.5, w * 0.5, h * 0.07); }, stone);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.3, h * 0.28, w * 0.4, h * 0.22); }, stone);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.4, h * 0.32, w * 0.2, h * 0.14); }, {1.0, 0.85, 0.45});
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.05, h * 0.29, w * 0.5, h * 0.1, w * 0.95, h * 0.29}); }, stone);
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.5, h * 0.08, w * 0.07); }, stone);
}

void DrawPaperLantern(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, cx = w / 2;
  cairo_t* cr = p.Cr();
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, h * 0.5, 0, cx, h * 0.5, w * 0.5);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.8, 0.4, 0.5);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.8, 0.4, 0);
  path::Ellipse(cr, cx, h * 0.5, w * 0.48, h * 0.48);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, cx, h * 0.5, w * 0.34, h * 0.3); }, it.c[0], kGloss);
  for (int i = -2; i <= 2; ++i)
    p.Stroke([&](cairo_t* c) { path::Ellipse(c, cx, h * 0.5, w * 0.34 * (1 - std::abs(i) * 0.3), h * 0.3); }, it.c[0].Darker(0.35), 1.2, 0.5);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, cx - w * 0.16, h * 0.17, w * 0.32, h * 0.06); }, {0.15, 0.12, 0.14}, kNoShade);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, cx - w * 0.16, h * 0.77, w * 0.32, h * 0.06); }, {0.15, 0.12, 0.14}, kNoShade);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx, h * 0.1); cairo_line_to(c, cx, h * 0.17); cairo_move_to(c, cx, h * 0.83); cairo_line_to(c, cx, h * 0.93); },
           {0.9, 0.75, 0.3}, 2.5);
}

void DrawLanternString(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const int n = 5 + int(it.detail % 4);
  auto sag = [&](double x) { return h * 0.1 + h * 0.35 * std::sin(M_PI * x / w); };
  p.Stroke([&](cairo_t* c) {
    for (int i = 0; i <= 40; ++i) {
      const double x = 2 + (w - 4) * i / 40;
      if (i == 0) cairo_move_to(c, x, sag(x)); else cairo_line_to(c, x, sag(x));
    }
  }, {0.2, 0.15, 0.15}, 2);
  for (int i = 0; i < n; ++i) {
    const double x = w * (i + 0.5) / n, y = sag(x), lr = std::min(h * 0.16, w / n * 0.4);
    const Rgb c0 = i % 2 ? it.c[0] : it.c[1];
    p.Solid([&](cairo_t* c) { path::Ellipse(c, x, y + h * 0.28, lr, h * 0.22); }, c0, kThinOutline | kGloss);
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, x - lr / 2, y + h * 0.04, lr, h * 0.04); }, {0.15, 0.1, 0.1});
  }
}

void DrawHouse(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb roof = it.c[0], wall = it.c[1];
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.1, h * 0.42, w * 0.8, h * 0.58); }, wall, kCastShadow);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.0, h * 0.5);
    cairo_curve_to(c, w * 0.1, h * 0.45, w * 0.18, h * 0.3, w * 0.25, h * 0.1);
    cairo_line_to(c, w * 0.75, h * 0.1);
    cairo_curve_to(c, w * 0.82, h * 0.3, w * 0.9, h * 0.45, w * 1.0, h * 0.5);
    cairo_close_path(c);
  }, roof);
  for (int i = 1; i < 6; ++i)
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * (0.25 + i * 0.5 / 6), h * 0.12); cairo_line_to(c, w * (0.08 + i * 0.84 / 6), h * 0.47); },
             roof.Darker(0.3), 1.5, 0.6);
  // door on the right, window on the left
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.6, h * 0.62, w * 0.18, h * 0.38); }, wall.Darker(0.45));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.2, h * 0.6, w * 0.26, h * 0.2); }, Rgb::Hex(0xfff1b8));
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.33, h * 0.6); cairo_line_to(c, w * 0.33, h * 0.8); cairo_move_to(c, w * 0.2, h * 0.7); cairo_line_to(c, w * 0.46, h * 0.7); },
           wall.Darker(0.5), 2);
}

void DrawBoat(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.48, h * 0.05, w * 0.03, h * 0.72); }, {0.45, 0.3, 0.2}, kThinOutline);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.53, h * 0.06, w * 0.92, h * 0.68, w * 0.53, h * 0.68}); }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.46, h * 0.2, w * 0.46, h * 0.68, w * 0.18, h * 0.68}); }, it.c[0].Lighter(0.4));
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.04, h * 0.74);
    cairo_line_to(c, w * 0.98, h * 0.74);
    cairo_curve_to(c, w * 0.9, h * 0.92, w * 0.8, h * 0.98, w * 0.7, h * 0.98);
    cairo_line_to(c, w * 0.22, h * 0.98);
    cairo_curve_to(c, w * 0.15, h * 0.95, w * 0.08, h * 0.86, w * 0.04, h * 0.74);
    cairo_close_path(c);
  }, it.c[1]);
}

void DrawLighthouse(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  auto tower = [&](cairo_t* c) { path::Polygon(c, {w * 0.3, h, w * 0.38, h * 0.28, w * 0.62, h * 0.28, w * 0.7, h}); };
  p.Solid(tower, {0.97, 0.96, 0.93});
  cairo_save(p.Cr());
  tower(p.Cr());
  cairo_clip(p.Cr());
  for (int i = 0; i < 3; ++i)
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h * (0.4 + i * 0.22), w, h * 0.1); }, it.c[0]);
  cairo_restore(p.Cr());
  p.Stroke(tower, p.InkFor(it.c[0]), p.OutlineWidth());
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.33, h * 0.25, w * 0.34, h * 0.04); }, {0.2, 0.2, 0.25});
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.4, h * 0.12, w * 0.2, h * 0.13); }, Rgb::Hex(0xffe27a));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.36, h * 0.12, w * 0.5, h * 0.02, w * 0.64, h * 0.12}); }, it.c[0]);
}

void DrawParasol(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.48, h * 0.2, w * 0.53, h * 0.2, w * 0.62, h, w * 0.57, h}); }, {0.85, 0.85, 0.85}, kThinOutline);
  cairo_save(p.Cr());
  cairo_translate(p.Cr(), w * 0.5, h * 0.32);
  cairo_rotate(p.Cr(), -0.15);
  auto canopy = [&](cairo_t* c) {
    cairo_move_to(c, -w * 0.47, h * 0.02);
    cairo_curve_to(c, -w * 0.4, -h * 0.3, w * 0.4, -h * 0.3, w * 0.47, h * 0.02);
    cairo_close_path(c);
  };
  p.Solid(canopy, it.c[0]);
  cairo_save(p.Cr());
  canopy(p.Cr());
  cairo_clip(p.Cr());
  for (int i = 0; i < 3; ++i)
    p.Flat([&](cairo_t* c) { path::Polygon(c, {0, -h * 0.3, -w * 0.47 + w * 0.32 * i, h * 0.05, -w * 0.31 + w * 0.32 * i, h * 0.05}); }, {1, 1, 1});
  cairo_restore(p.Cr());
  p.Stroke(canopy, p.InkFor(it.c[0]), p.OutlineWidth());
  cairo_restore(p.Cr());
}

void DrawBeachBall(Painter& p, const Item& it) {
  const double cx = it.w / 2, cy = it.h / 2, r = std::min(it.w, it.h) * 0.45;
  auto ball = [&](cairo_t* c) { path::Circle(c, cx, cy, r); };
  p.Solid(ball, {1, 1, 1});
  cairo_save(p.Cr());
  ball(p.Cr());
  cairo_clip(p.Cr());
  const Rgb cols[] = {it.c[0], it.c[1], it.c[0].RotateHue(120)};
  for (int i = 0; i < 3; ++i) {
    const double a = i * 2 * M_PI / 3 + 0.4;
    p.Flat([&](cairo_t* c) {
      cairo_move_to(c, cx + r * 0.35, cy - r * 0.3);
      cairo_arc(c, cx + r * 0.35, cy - r * 0.3, r * 2.2, a, a + M_PI / 3);
      cairo_close_path(c);
    }, cols[i]);
  }
  cairo_restore(p.Cr());
  p.Stroke(ball, p.InkFor(it.c[0]), p.OutlineWidth());
  p.Flat([&](cairo_t* c) { path::Circle(c, cx + r * 0.35, cy - r * 0.3, r * 0.12); }, {1, 1, 1});
}

void DrawFirework(Painter& p, const Item& it) {
  const double cx = it.w / 2, cy = it.h / 2, r = std::min(it.w, it.h) * 0.46;
  Rng rng(it.detail);
  const int n = 16 + int(it.detail % 8);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, r0 = r * 0.25, r1 = r * rng.Uniform(0.75, 0.95);
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx + std::cos(a) * r0, cy + std::sin(a) * r0); cairo_line_to(c, cx + std::cos(a) * r1, cy + std::sin(a) * r1); },
             it.c[0], 3, 0.9);
    p.Flat([&](cairo_t* c) { path::Circle(c, cx + std::cos(a) * (r1 + 3), cy + std::sin(a) * (r1 + 3), 3); }, it.c[0].Lighter(0.5));
  }
  p.Flat([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.15); }, it.c[0].Lighter(0.7), 0.9);
}

void DrawStall(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.08, h * 0.3, w * 0.05, h * 0.7); cairo_rectangle(c, w * 0.87, h * 0.3, w * 0.05, h * 0.7); }, {0.55, 0.38, 0.25});
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.05, h * 0.62, w * 0.9, h * 0.38); }, it.c[1], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.03, h * 0.58, w * 0.94, h * 0.06); }, it.c[1].Lighter(0.15));
  auto awning = [&](cairo_t* c) {
    cairo_move_to(c, w * 0.0, h * 0.3);
    cairo_line_to(c, w * 0.06, h * 0.08);
    cairo_line_to(c, w * 0.94, h * 0.08);
    cairo_line_to(c, w * 1.0, h * 0.3);
    for (int i = 6; i >= 0; --i) cairo_arc(c, w * (i + 0.5) / 7, h * 0.3, w / 14, 0, M_PI);
    cairo_close_path(c);
  };
  p.Solid(awning, it.c[0]);
  cairo_save(p.Cr());
  awning(p.Cr());
  cairo_clip(p.Cr());
  for (int i = 0; i < 7; i += 2)
    p.Flat([&](cairo_t* c) { path::Polygon(c, {w * (0.06 + i * 0.88 / 7), h * 0.08, w * (0.06 + (i + 1) * 0.88 / 7), h * 0.08, w * (i + 1.0) / 7, h * 0.4, w * i / 7.0, h * 0.4}); }, {1, 1, 1});
  cairo_restore(p.Cr());
  p.Stroke(awning, p.InkFor(it.c[0]), p.OutlineWidth());
  // a banner hanging on the left side
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.15, h * 0.36, w * 0.12, h * 0.24); }, {0.97, 0.95, 0.88}, kThinOutline);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.21, h * 0.45, w * 0.035); }, it.c[0]);
  for (int i = 0; i < 4; ++i)
    p.Solid([&](cairo_t* c) { path::Circle(c, w * (0.4 + i * 0.13), h * 0.56, w * 0.04); }, Rgb::Hsl(20 + i * 70, 0.7, 0.6), kThinOutline);
}

void DrawVendingMachine(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.05, h * 0.02, w * 0.9, h * 0.96, 6); }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.12, h * 0.08, w * 0.56, h * 0.5); }, Rgb::Hex(0xe8f4ff), kThinOutline | kNoShade);
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 4; ++i)
      p.Solid([&](cairo_t* c) { path::RoundRect(c, w * (0.15 + i * 0.13), h * (0.11 + row * 0.16), w * 0.08, h * 0.12, 3); },
              Rgb::Hsl(row * 90 + i * 40, 0.7, 0.55), kThinOutline | kNoShade);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.74, h * 0.2, w * 0.14, h * 0.22); }, it.c[0].Darker(0.3), kThinOutline);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.15, h * 0.72, w * 0.55, h * 0.12); }, {0.15, 0.15, 0.2}, kThinOutline);
}

void DrawUmbrella(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.3); cairo_line_to(c, w * 0.5, h * 0.88); cairo_arc_negative(c, w * 0.58, h * 0.88, w * 0.08, M_PI, 0); },
           {0.3, 0.2, 0.15}, 4);
  auto canopy = [&](cairo_t* c) {
    cairo_move_to(c, w * 0.03, h * 0.42);
    cairo_curve_to(c, w * 0.05, h * 0.05, w * 0.95, h * 0.05, w * 0.97, h * 0.42);
    for (int i = 3; i >= 0; --i) cairo_arc_negative(c, w * (0.03 + (i + 0.5) * 0.235), h * 0.42, w * 0.1175, 0, M_PI);
    cairo_close_path(c);
  };
  p.Solid(canopy, it.c[0], kGloss);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.1); cairo_line_to(c, w * 0.5, h * 0.06); }, {0.3, 0.2, 0.15}, 3);
}

void DrawWindmill(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.38, h, w * 0.43, h * 0.35, w * 0.57, h * 0.35, w * 0.62, h}); }, it.c[1], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.46, h * 0.82, w * 0.08, h * 0.18); }, it.c[1].Darker(0.4));
  const double hx = w * 0.5, hy = h * 0.35, a0 = 0.35 + (it.detail % 5) * 0.1;
  for (int i = 0; i < 4; ++i) {
    cairo_save(p.Cr());
    cairo_translate(p.Cr(), hx, hy);
    cairo_rotate(p.Cr(), a0 + i * M_PI / 2);
    const double len = std::min(w * 0.44, h * 0.32);
    p.Solid([&](cairo_t* c) { path::Polygon(c, {len * 0.05, 0, len * 0.23, -len * 0.12, len, -len * 0.09, len, len * 0.07, len * 0.05, len * 0.02}); }, it.c[0]);
    cairo_restore(p.Cr());
  }
  p.Solid([&](cairo_t* c) { path::Circle(c, hx, hy, w * 0.04); }, {0.3, 0.25, 0.25});
}

void DrawBench(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb wood = it.c[0], iron = {0.18, 0.17, 0.2};
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.1, h * 0.55, w * 0.05, h * 0.45); cairo_rectangle(c, w * 0.85, h * 0.55, w * 0.05, h * 0.45); }, iron, kThinOutline);
  for (int i = 0; i < 2; ++i)
    p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.04, h * (0.05 + i * 0.18), w * 0.92, h * 0.13, 3); }, wood, kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.02, h * 0.5, w * 0.96, h * 0.12, 3); }, wood.Lighter(0.08), kCastShadow);
  // one armrest, on the left
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.0, h * 0.36, w * 0.14, h * 0.07, 3); cairo_rectangle(c, w * 0.02, h * 0.36, w * 0.04, h * 0.2); }, iron, kThinOutline);
}

void DrawSignpost(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.3, h * 0.1, w * 0.09, h * 0.9); }, {0.55, 0.4, 0.28});
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.05, h * 0.12, w * 0.78, h * 0.12, w * 0.98, h * 0.24, w * 0.78, h * 0.36, w * 0.05, h * 0.36}); }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.6, h * 0.44, w * 0.06, h * 0.44, w * 0.0, h * 0.53, w * 0.06, h * 0.62, w * 0.6, h * 0.62}); }, it.c[0].RotateHue(40).Lighter(0.2));
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.15, h * 0.24); cairo_line_to(c, w * 0.62, h * 0.24); }, {1, 1, 1}, 3, 0.8);
}

void DrawOnigiri(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.5, h * 0.08);
    cairo_curve_to(c, w * 0.62, h * 0.08, w * 0.95, h * 0.7, w * 0.88, h * 0.85);
    cairo_curve_to(c, w * 0.8, h * 0.95, w * 0.2, h * 0.95, w * 0.12, h * 0.85);
    cairo_curve_to(c, w * 0.05, h * 0.7, w * 0.38, h * 0.08, w * 0.5, h * 0.08);
    cairo_close_path(c);
  }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.34, h * 0.56, w * 0.36, h * 0.36, 3); }, {0.12, 0.2, 0.15}, kThinOutline);
}

void DrawFence(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const int n = std::max(2, int(w / 34));
  const double pw = w / n;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, h * 0.3, w, h * 0.1); cairo_rectangle(c, 0, h * 0.68, w, h * 0.1); }, it.c[0].Darker(0.08));
  for (int i = 0; i < n; ++i)
    p.Solid([&](cairo_t* c) { path::Polygon(c, {i * pw + pw * 0.15, h, i * pw + pw * 0.15, h * 0.12, i * pw + pw * 0.5, h * 0.02, i * pw + pw * 0.85, h * 0.12, i * pw + pw * 0.85, h}); },
            it.c[0], kThinOutline);
}

void DrawPole(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.45, h * 0.02, w * 0.1, h * 0.98); }, it.c[0]);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.1, h * 0.1, w * 0.8, h * 0.025); cairo_rectangle(c, w * 0.2, h * 0.18, w * 0.6, h * 0.02); }, it.c[0].Darker(0.2));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.56, h * 0.28, w * 0.22, h * 0.09, 3); }, {0.6, 0.6, 0.62}, kThinOutline);
}

}  // namespace levelgen
