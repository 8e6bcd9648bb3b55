// Rooms and kitchens: furniture and everyday objects.
#include "item_draw.h"

namespace levelgen {

namespace {
// Fixed colours for parts that do not take theirs from the item's own palette in it.c.
const Rgb kInk{0.18, 0.15, 0.14};
const Rgb kWhite{0.97, 0.96, 0.94};
const Rgb kWood = Rgb::Hex(0xa8744f);
const Rgb kMetal = Rgb::Hex(0xb9c0c8);
}  // namespace

// Works from back to front: the frame as a full slab, the view clipped to the opening, then sheen
// and bars over the view, and the sill last so that it covers the frame's lower edge.
void DrawWindow(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, f = std::max(8.0, w * 0.05);
  Rng rng(it.detail);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h * 0.94); }, it.c[0], kCastShadow);
  // The view: sky, a far hill, a tree or two.
  cairo_save(p.Cr());
  // The opening is inset by f within the frame, which takes up 94% of the height. With h = 300 and
  // f = 10 it runs from y = 10 to 272. The clip lets the sky, hill and trees be drawn in box
  // coordinates and overshoot freely.
  cairo_rectangle(p.Cr(), f, f, w - 2 * f, h * 0.94 - 2 * f);
  cairo_clip(p.Cr());
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, f, f, w - 2 * f, h); }, it.c[1], it.c[1].Lighter(0.6));
  p.Flat([&](cairo_t* c) { path::Puff(c, w * rng.Uniform(0.3, 0.7), h * 0.25, w * 0.16, h * 0.05, 6, 0.3, it.detail); }, {1, 1, 1}, 0.9);
  p.Flat([&](cairo_t* c) {
    cairo_move_to(c, 0, h * 0.7);
    cairo_curve_to(c, w * 0.3, h * 0.55, w * 0.6, h * 0.62, w, h * 0.58);
    cairo_line_to(c, w, h);
    cairo_line_to(c, 0, h);
    cairo_close_path(c);
  }, it.c[2]);
  for (int i = 0; i < 2; ++i) {
    const double tx = w * rng.Uniform(0.15, 0.85), ty = h * 0.6;
    p.Flat([&](cairo_t* c) { path::Circle(c, tx, ty, w * 0.08); }, it.c[2].Darker(0.25));
  }
  // Ends the clip before the bars and sill, since the sill lies partly outside the opening.
  cairo_restore(p.Cr());
  // Glass sheen and mullions.
  p.Flat([&](cairo_t* c) { path::Polygon(c, {f + w * 0.1, f, f + w * 0.22, f, f, f + h * 0.25, f, f + h * 0.12}); }, {1, 1, 1}, 0.25);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w / 2 - f / 2, f, f, h * 0.94 - 2 * f); }, it.c[0]);
  // The bar is centred at 0.47h, half of the frame's 0.94h, so the panes above and below it are
  // equal.
  if (it.variant == 1) p.Flat([&](cairo_t* c) { cairo_rectangle(c, f, h * 0.47 - f / 2, w - 2 * f, f); }, it.c[0]);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, -0.0, h * 0.9, w, h * 0.1); }, it.c[0].Darker(0.05), kCastShadow);
}

void DrawCurtain(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // The left and top edges are straight; the right edge draws in to 0.45w at 0.62h and flares out
  // again to 0.7w. The same lambda serves for the fill and the clip, so the folds always match the
  // cloth.
  auto shape = [&](cairo_t* c) {
    cairo_move_to(c, 0, 0);
    cairo_line_to(c, w, 0);
    cairo_curve_to(c, w * 0.9, h * 0.3, w * 0.35, h * 0.5, w * 0.45, h * 0.62);
    cairo_curve_to(c, w * 0.55, h * 0.75, w * 0.6, h * 0.9, w * 0.7, h);
    cairo_line_to(c, 0, h);
    cairo_close_path(c);
  };
  p.Solid(shape, it.c[0], kCastShadow);
  cairo_save(p.Cr());
  shape(p.Cr());
  cairo_clip(p.Cr());
  for (int i = 1; i < 5; ++i)
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * i / 5.5, 0, w * 0.06, h); }, it.c[0].Darker(0.15), 0.6);
  cairo_restore(p.Cr());
  // The tie comes after the restore because it reaches 0.58w, past the gathered cloth at that
  // height; inside the clip its right end would be cut off.
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.28, h * 0.58, w * 0.3, h * 0.04, 4); }, it.c[1]);
}

// Layers run from back to front: legs, backrest, seat, cushions, arms, throw. Each overlap depends
// on this order; the seat, for example, reaches 0.92h and hides the tops of the legs at 0.9h.
void DrawSofa(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb f = it.c[0];
  for (int s = 0; s < 2; ++s)
    p.Solid([&](cairo_t* c) { cairo_rectangle(c, s ? w * 0.86 : w * 0.1, h * 0.9, w * 0.04, h * 0.1); }, kWood.Darker(0.3));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.06, h * 0.05, w * 0.88, h * 0.6, 24); }, f.Darker(0.06), kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.04, h * 0.5, w * 0.92, h * 0.42, 18); }, f, kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.14, h * 0.46, w * 0.36, h * 0.18, 14); }, f.Lighter(0.06));
  // The two cushions meet at 0.5w and end at 0.14w and 0.86w, exactly where the arms begin.
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.5, h * 0.46, w * 0.36, h * 0.18, 14); }, f.Lighter(0.06));
  for (int s = 0; s < 2; ++s)
    p.Solid([&](cairo_t* c) { path::RoundRect(c, s ? w * 0.86 : 0, h * 0.32, w * 0.14, h * 0.6, 20); }, f.Lighter(0.03), kCastShadow);
  // A throw over the left arm.
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.0, h * 0.34, w * 0.15, h * 0.33, w * 0.17, h * 0.8, w * 0.02, h * 0.84}); }, it.c[1]);
  for (int i = 0; i < 3; ++i)
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.015, h * (0.42 + i * 0.13), w * 0.15, h * 0.025); }, it.c[1].Lighter(0.4), 0.8);
}

// Draws around the origin after moving it to the box's centre, so the tilt turns the cushion about
// its middle. The outer save guards that transform and the inner one the clip, and they must be
// restored in reverse order.
void DrawCushion(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  cairo_save(p.Cr());
  cairo_translate(p.Cr(), w / 2, h / 2);
  // In cairo's downward y axis a negative angle turns anticlockwise, here by about 7 degrees. The
  // outline stops at 0.33 of the box on either side of the centre to leave room: in a 100 by 100
  // box a corner at 33 swings out to about 36.7, still under 50.
  cairo_rotate(p.Cr(), -0.12);
  auto shape = [&](cairo_t* c) {
    cairo_move_to(c, -w * 0.33, -h * 0.33);
    cairo_curve_to(c, -w * 0.1, -h * 0.27, w * 0.1, -h * 0.27, w * 0.33, -h * 0.33);
    cairo_curve_to(c, w * 0.27, -h * 0.1, w * 0.27, h * 0.1, w * 0.33, h * 0.33);
    cairo_curve_to(c, w * 0.1, h * 0.27, -w * 0.1, h * 0.27, -w * 0.33, h * 0.33);
    cairo_curve_to(c, -w * 0.27, h * 0.1, -w * 0.27, -h * 0.1, -w * 0.33, -h * 0.33);
    cairo_close_path(c);
  };
  p.Solid(shape, it.c[0], kCastShadow);
  cairo_save(p.Cr());
  shape(p.Cr());
  cairo_clip(p.Cr());
  if (it.variant == 1) {
    // Stripes run from -h to h, well beyond the cushion, and rely on the clip for their ends.
    for (int i = -2; i <= 2; ++i) p.Flat([&](cairo_t* c) { cairo_rectangle(c, i * w * 0.13 - w * 0.03, -h, w * 0.06, 2 * h); }, it.c[1], 0.7);
  } else {
    // A three by three grid of dots. The j term shifts the rows sideways by 0.04w so that the
    // columns lean.
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j) p.Flat([&](cairo_t* c) { path::Circle(c, i * w * 0.17 + j * w * 0.04, j * h * 0.17, w * 0.035); }, it.c[1], 0.8);
  }
  cairo_restore(p.Cr());
  cairo_restore(p.Cr());
}

void DrawTable(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  for (int s = 0; s < 2; ++s)
    p.Solid([&](cairo_t* c) { cairo_rectangle(c, s ? w * 0.86 : w * 0.08, h * 0.12, w * 0.06, h * 0.88); }, it.c[0].Darker(0.1), kCastShadow);
  // The top is 0.13h thick while the legs start at 0.12h, so drawing it after them hides the
  // joint.
  p.Solid([&](cairo_t* c) { path::RoundRect(c, 0, 0, w, h * 0.13, 4); }, it.c[0], kCastShadow);
  // A translucent strip just under the top, which reads as the shade it throws on the legs.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.02, h * 0.13, w * 0.96, h * 0.03); }, it.c[0].Darker(0.3), 0.5);
}

void DrawShelf(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h * 0.45); }, it.c[0], kCastShadow);
  // Two right-angled brackets of equal size, at 0.1w and 0.82w, both with the upright edge on
  // their right side.
  for (int s = 0; s < 2; ++s)
    p.Solid([&](cairo_t* c) { path::Polygon(c, {w * (s ? 0.82 : 0.1), h * 0.45, w * (s ? 0.9 : 0.18), h * 0.45, w * (s ? 0.9 : 0.18), h}); }, it.c[0].Darker(0.2));
}

void DrawBook(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // A leaning book tips to the left about its bottom corner, as far as its box allows.
  const double bw = it.variant == 1 ? w * 0.55 : w;
  // The sine of the lean is the spare width over the tallest possible book, capped at 0.25
  // radians. For w = 60 and h = 100 the book is 33 wide, and 26 / 95 gives 0.277, capped to 0.25.
  // The clamp keeps asin in its domain; a box with no spare width yields 0, an upright book.
  const double lean = it.variant == 1 ? std::min(0.25, std::asin(std::clamp((w - bw - 1) / (h * 0.95), 0.0, 1.0))) : 0.0;
  // A tilted book stands bw·sin + bh·cos tall, so the height is solved from that with 1 unit to
  // spare. In the 60 by 100 case it comes to about 93.8, just under the 95 limit.
  const double bh = it.variant == 1 ? std::min(h * 0.95, (h - 1 - bw * std::sin(lean)) / std::cos(lean)) : h;
  cairo_save(p.Cr());
  // Tipping left moves the top corner left by bh·sin(lean), so the pivot starts that far in and
  // the corner ends up at x = 0. From here the origin is the book's bottom left corner, and the
  // book extends upwards into negative y.
  cairo_translate(p.Cr(), bh * std::sin(lean), h);
  cairo_rotate(p.Cr(), -lean);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, 0, -bh, bw, bh, 2); }, it.c[0], kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, -bh * 0.85, bw, bh * 0.06); cairo_rectangle(c, 0, -bh * 0.22, bw, bh * 0.06); }, it.c[1], 0.9);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, bw * 0.25, -bh * 0.62, bw * 0.5, bh * 0.2); }, kWhite, 0.7);
  cairo_restore(p.Cr());
}

void DrawBookStack(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const int n = 3;
  for (int i = 0; i < n; ++i) {
    // Index 0 is the bottom book, since y is counted up from the box's floor. The inset is at most
    // 0.12w and the book 0.86w wide, so the right end stays within 0.98w.
    const double bh = h / n, y = h - (i + 1) * bh, inset = rng.Uniform(0, 0.12) * w;
    // The bottom book carries the item's own colour; the others take a random hue at fixed
    // saturation and lightness.
    const Rgb col = i == 0 ? it.c[0] : Rgb::Hsl(rng.Uniform(0, 360), 0.45, 0.5);
    p.Solid([&](cairo_t* c) { path::RoundRect(c, inset, y + 1, w * 0.86, bh - 2, 2); }, col, kCastShadow);
    // A pale strip near the right end stands for the pages.
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, inset + w * 0.86 - w * 0.06, y + 3, w * 0.04, bh - 6); }, kWhite, 0.85);
  }
}

void DrawFrame(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, f = std::max(5.0, std::min(w, h) * 0.08);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0], kCastShadow);
  cairo_save(p.Cr());
  // Keeps the picture inside the frame. The motifs are laid out over the whole box, so their outer
  // parts are hidden behind the border of width f.
  cairo_rectangle(p.Cr(), f, f, w - 2 * f, h - 2 * f);
  cairo_clip(p.Cr());
  if (it.variant == 1) {  // abstract
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, kWhite);
    p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.38, h * 0.42, w * 0.22); }, it.c[1]);
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.5, h * 0.5, w * 0.3, h * 0.35); }, it.c[2]);
  } else {  // landscape with the sun on the left
    p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[1], it.c[1].Lighter(0.5));
    p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.3, h * 0.35, std::min(w, h) * 0.12); }, Rgb::Hex(0xffd56a));
    p.Flat([&](cairo_t* c) { cairo_move_to(c, 0, h * 0.75); cairo_curve_to(c, w * 0.4, h * 0.5, w * 0.6, h * 0.6, w, h * 0.55); cairo_line_to(c, w, h); cairo_line_to(c, 0, h); cairo_close_path(c); }, it.c[2]);
  }
  cairo_restore(p.Cr());
  // Drawn after the restore, as the clip would cut away the outer half of this line.
  p.Stroke([&](cairo_t* c) { cairo_rectangle(c, f, f, w - 2 * f, h - 2 * f); }, it.c[0].Darker(0.35), 1.5);
}

void DrawClock(Painter& p, const Item& it) {
  const double cx = it.w / 2, cy = it.h / 2, r = std::min(it.w, it.h) * 0.45;
  p.Solid([&](cairo_t* c) { path::Circle(c, cx, cy, r); }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.8); }, kWhite, kNoShade);
  // Marks go round in steps of 30 degrees. Those whose index divides by 3, at the right, bottom,
  // left and top, are twice the radius of the rest.
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    p.Flat([&](cairo_t* c) { path::Circle(c, cx + std::cos(a) * r * 0.66, cy + std::sin(a) * r * 0.66, r * (i % 3 ? 0.03 : 0.06)); }, kInk);
  }
  // Subtracting a quarter turn makes angle 0 point up, and angles then grow clockwise because y
  // points down. The two hands come from separate remainders and need not form a real time. For
  // detail = 15 the hour hand sits about 17 degrees past 3, and the minute hand about 80 degrees
  // clockwise from the top.
  const double hour = (it.detail % 12) * M_PI / 6 - M_PI / 2 + 0.3, minute = (it.detail % 7) * 0.9 - M_PI / 2 + 0.5;
  // The lower limits on both hand widths keep them visible on a tiny clock; the hour hand stays
  // the shorter and thicker of the two.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx, cy); cairo_line_to(c, cx + std::cos(hour) * r * 0.4, cy + std::sin(hour) * r * 0.4); }, kInk, std::max(2.5, r * 0.08));
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx, cy); cairo_line_to(c, cx + std::cos(minute) * r * 0.6, cy + std::sin(minute) * r * 0.6); }, kInk, std::max(1.8, r * 0.05));
  // The hub goes last to cover the point where the hands start.
  p.Flat([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.06); }, Rgb::Hex(0xd9534f));
}

void DrawLamp(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  cairo_t* cr = p.Cr();
  // The glow is painted before the lamp so that it lies behind it. Its radius is half the width,
  // which brings it to full transparency at the box's left and right sides.
  cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h * 0.45, 0, w / 2, h * 0.45, w * 0.5);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.93, 0.7, 0.45);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.93, 0.7, 0);
  cairo_rectangle(cr, 0, 0, w, h * 0.8);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Foot, body and shade follow from the bottom up. The shade covers the body's pointed top, which
  // starts at 0.45h, just above the shade's lower edge.
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w / 2, h * 0.95, w * 0.22, h * 0.05); }, it.c[1], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.45); cairo_curve_to(c, w * 0.2, h * 0.6, w * 0.25, h * 0.85, w * 0.45, h * 0.93); cairo_line_to(c, w * 0.55, h * 0.93); cairo_curve_to(c, w * 0.75, h * 0.85, w * 0.8, h * 0.6, w * 0.5, h * 0.45); cairo_close_path(c); }, it.c[1]);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.25, h * 0.05, w * 0.75, h * 0.05, w * 0.95, h * 0.46, w * 0.05, h * 0.46}); }, it.c[0], kCastShadow);
  // pull chain on the right
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.7, h * 0.46); cairo_line_to(c, w * 0.7, h * 0.6); }, kMetal.Darker(0.3), 1.5);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.7, h * 0.62, 3); }, kMetal.Darker(0.3));
}

void DrawFloorLamp(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.25, h * 0.975, w * 0.2, h * 0.02); }, it.c[1], kCastShadow);
  // The pole rises at 0.25w and arches over to 0.75w. It ends at 0.16h, inside the shade's span of
  // 0.14h to 0.3h, so the shade drawn next hides the end.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.25, h * 0.97); cairo_line_to(c, w * 0.25, h * 0.3); cairo_curve_to(c, w * 0.25, h * 0.05, w * 0.7, h * 0.02, w * 0.75, h * 0.16); }, it.c[1], std::max(3.0, w * 0.04));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.62, h * 0.14, w * 0.88, h * 0.14, w * 0.98, h * 0.3, w * 0.52, h * 0.3}); }, it.c[0], kCastShadow);
  // A thin bright ellipse on the shade's lower edge suggests the lit opening.
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.75, h * 0.3, w * 0.2, h * 0.015); }, Rgb::Hex(0xfff2c0));
}

// Draws the foliage first and the pot last. Leaves start 4 units below the pot's upper edge, so
// the pot covers their cut ends and they seem to grow out of it.
void DrawPottedPlant(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const double potTop = h * 0.62;
  const Rgb leaf = it.c[1];
  switch (it.variant % 3) {
    case 0:  // leafy
      for (int i = 0; i < 7; ++i) {
        // Seven leaves fan out about 0.36 radians apart around straight up, with a little jitter.
        // The constant 0.15 turns the whole fan slightly to the right.
        const double a = -M_PI / 2 + (i - 3) * 0.36 + rng.Uniform(-0.1, 0.1) + 0.15;
        // On a slim pot the leaves stay shorter, so that they keep inside the box.
        const double len = std::min(h * rng.Uniform(0.38, 0.55), w * 0.46 / std::max(0.3, std::abs(std::sin(a + M_PI / 2))));
        p.Solid([&](cairo_t* c) { path::Petal(c, w / 2, potTop + 4, len, w * 0.16, a + M_PI / 2); }, leaf.Mix(leaf.Lighter(0.3), rng.Unit()));
      }
      break;
    case 1:  // tall leaves
      for (int i = 0; i < 5; ++i) {
        const double x = w * (0.32 + i * 0.09), top = h * rng.Uniform(0.02, 0.2);
        // The factor i - 2 is 0 for the middle leaf and negative or positive on either side, so
        // the tips spread outwards from the centre.
        p.Solid([&](cairo_t* c) { cairo_move_to(c, x - w * 0.05, potTop + 4); cairo_curve_to(c, x - w * 0.07, potTop - h * 0.2, x + (i - 2) * w * 0.04, top + h * 0.1, x + (i - 2) * w * 0.05, top); cairo_curve_to(c, x + w * 0.06, top + h * 0.2, x + w * 0.05, potTop - h * 0.2, x + w * 0.05, potTop + 4); cairo_close_path(c); },
                i % 2 ? leaf : leaf.Darker(0.15));
      }
      break;
    default:  // round shrub with flowers
      // The shrub's outline is seeded from it.detail directly, apart from the rng used for the
      // flowers.
      p.Solid([&](cairo_t* c) { path::Puff(c, w / 2, potTop - h * 0.22, w * 0.36, h * 0.22, 7, 0.25, it.detail); }, leaf, kCastShadow);
      for (int i = 0; i < 5; ++i)
        p.Flat([&](cairo_t* c) { path::Circle(c, w * rng.Uniform(0.25, 0.75), potTop - h * rng.Uniform(0.1, 0.38), w * 0.05); }, it.c[2]);
      break;
  }
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.2, potTop, w * 0.8, potTop, w * 0.7, h, w * 0.3, h}); }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.16, potTop, w * 0.68, h * 0.07); }, it.c[0].Lighter(0.08));
}

void DrawVase(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const double fr = std::min(w, h) * 0.05;
  for (int i = 0; i < 5; ++i) {
    // A bloom reaches 2·fr from its centre, since its petals have radius fr and sit fr away. The
    // lower limit on y therefore keeps the top petals inside the box with a small margin.
    const double x = w * (0.2 + i * 0.15) + rng.Bell() * w * 0.05, y = std::max(2.2 * fr + 2, h * rng.Uniform(0.05, 0.3));
    // Stems start at 0.5h, below the vase's mouth at 0.45h, so the vase drawn afterwards hides
    // where they meet.
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, w / 2, h * 0.5); cairo_line_to(c, x, y + fr * 1.6); }, Rgb::Hex(0x4f8a4a), 2);
    // 1.256 is about a fifth of a full turn, which spaces five petals evenly. The hue moves 25
    // further with each bloom, from 0 to 100.
    p.Solid([&](cairo_t* c) { for (int k = 0; k < 5; ++k) path::Circle(c, x + std::cos(k * 1.256) * fr, y + std::sin(k * 1.256) * fr, fr); }, it.c[1].RotateHue(i * 25));
  }
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.38, h * 0.45);
    cairo_line_to(c, w * 0.62, h * 0.45);
    cairo_curve_to(c, w * 0.6, h * 0.55, w * 0.85, h * 0.7, w * 0.7, h);
    cairo_line_to(c, w * 0.3, h);
    cairo_curve_to(c, w * 0.15, h * 0.7, w * 0.4, h * 0.55, w * 0.38, h * 0.45);
    cairo_close_path(c);
  }, it.c[0], kCastShadow | kGloss);
}

void DrawMug(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // Half a circle opening to the left. Its radius follows the height, while its position and
  // thickness follow the width, so a wide, low mug gets a small handle.
  p.Stroke([&](cairo_t* c) { cairo_arc(c, w * 0.72, h * 0.55, h * 0.2, -M_PI / 2, M_PI / 2); }, it.c[0].Darker(0.1), std::max(4.0, w * 0.09));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.08, h * 0.22, w * 0.62, h * 0.78, 6); }, it.c[0], kCastShadow | kGloss);
  // The drink lies just under the rim, which is at 0.22h; the steam is kept above it, between
  // 0.17h and 0.01h.
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.39, h * 0.25, w * 0.28, h * 0.05); }, Rgb::Hex(0x6b3e26));
  for (int i = 0; i < 2; ++i)
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * (0.3 + i * 0.18), h * 0.17); cairo_curve_to(c, w * (0.22 + i * 0.18), h * 0.1, w * (0.38 + i * 0.18), h * 0.07, w * (0.3 + i * 0.18), h * 0.01); }, kWhite, 2, 0.7);
}

void DrawTeapot(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Stroke([&](cairo_t* c) { cairo_arc(c, w * 0.2, h * 0.55, h * 0.2, M_PI / 2, 3 * M_PI / 2); }, it.c[0].Darker(0.1), std::max(4.0, w * 0.06));
  // The spout's root lies at 0.7w, inside the belly, so the belly drawn next covers the seam.
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.7, h * 0.6); cairo_curve_to(c, w * 0.85, h * 0.55, w * 0.85, h * 0.3, w * 0.98, h * 0.28); cairo_line_to(c, w * 0.95, h * 0.4); cairo_curve_to(c, w * 0.88, h * 0.5, w * 0.88, h * 0.75, w * 0.7, h * 0.8); cairo_close_path(c); }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.48, h * 0.64, w * 0.3, h * 0.34); }, it.c[0], kCastShadow | kGloss);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.48, h * 0.3, w * 0.16, h * 0.05); }, it.c[0].Darker(0.1));
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.48, h * 0.23, w * 0.05); }, it.c[1]);
  // The belly spans about 0.18w to 0.78w at this height and the band runs from 0.2w to 0.76w, so
  // it stays on the pot without a clip. Changing the ellipse means checking this again.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.2, h * 0.62, w * 0.56, h * 0.06); }, it.c[1], 0.8);
}

void DrawKettle(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // The handle's ends at 0.35h lie below the body's top at 0.32h and are covered by it. The
  // spout's root is hidden the same way.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.28, h * 0.35); cairo_curve_to(c, w * 0.3, h * 0.02, w * 0.7, h * 0.02, w * 0.72, h * 0.35); }, kInk.Lighter(0.2), std::max(4.0, w * 0.06));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.75, h * 0.7, w * 0.98, h * 0.38, w * 1.0, h * 0.45, w * 0.8, h * 0.85}); }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.25, h * 0.32, w * 0.75, h * 0.32, w * 0.86, h, w * 0.14, h}); }, it.c[0], kCastShadow | kGloss);
  // The lid overlaps the body's top edge by 0.02h, so no gap opens between them.
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.38, h * 0.25, w * 0.24, h * 0.09, 3); }, kInk.Lighter(0.2));
}

void DrawPot(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // a ladle leaning out on the right
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.6, h * 0.4); cairo_line_to(c, w * 0.85, h * 0.02); }, kMetal.Darker(0.2), std::max(3.0, w * 0.04));
  for (int s = 0; s < 2; ++s) p.Solid([&](cairo_t* c) { path::RoundRect(c, s ? w * 0.86 : w * 0.0, h * 0.42, w * 0.14, h * 0.08, 3); }, kInk.Lighter(0.25));
  // The body spans 0.1w to 0.9w and covers the inner 0.04w of both side handles, which makes them
  // look attached.
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.1, h * 0.35, w * 0.8, h * 0.65, 8); }, it.c[0], kCastShadow | kGloss);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.35, w * 0.42, h * 0.07); }, it.c[0].Darker(0.15));
}

void DrawPan(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // The handle starts at 0.55w, under the pan's right edge at 0.6w, so the pan has to be drawn
  // after it.
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.55, h * 0.3, w * 0.45, h * 0.22, h * 0.1); }, kInk.Lighter(0.2), kCastShadow);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.3, h * 0.55, w * 0.3, h * 0.4); }, it.c[0], kCastShadow);
  // The inside sits 0.02h higher than the pan itself, which leaves a wider rim at the front, 0.12h
  // against 0.08h at the back.
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.3, h * 0.53, w * 0.22, h * 0.3); }, it.c[0].Darker(0.3));
}

void DrawFruitBowl(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const Rgb fruit[] = {Rgb::Hex(0xe53935), Rgb::Hex(0xffb300), Rgb::Hex(0x7cb342), Rgb::Hex(0xfb8c00)};
  // Positions are fixed and paired by index with ys, so both arrays must hold as many entries as
  // the loop draws. The last two fruits lie higher and are painted over the first three.
  const double xs[] = {0.28, 0.5, 0.7, 0.4, 0.6};
  const double ys[] = {0.45, 0.38, 0.46, 0.3, 0.28};
  for (int i = 0; i < 5; ++i)
    p.Solid([&](cairo_t* c) { path::Circle(c, w * xs[i], h * ys[i], w * 0.12); }, rng.Pick(fruit), kGloss);
  // a banana on the left
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.08, h * 0.3); cairo_curve_to(c, w * 0.15, h * 0.6, w * 0.35, h * 0.62, w * 0.48, h * 0.5); cairo_curve_to(c, w * 0.32, h * 0.52, w * 0.18, h * 0.45, w * 0.12, h * 0.26); cairo_close_path(c); }, Rgb::Hex(0xffd54f));
  // The bowl comes last because its front hides the lower parts of the fruit and the banana.
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.02, h * 0.5); cairo_line_to(c, w * 0.98, h * 0.5); cairo_curve_to(c, w * 0.95, h * 0.85, w * 0.75, h * 0.98, w * 0.5, h * 0.98); cairo_curve_to(c, w * 0.25, h * 0.98, w * 0.05, h * 0.85, w * 0.02, h * 0.5); cairo_close_path(c); }, it.c[0], kCastShadow | kGloss);
}

void DrawApple(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) {
    // Runs from the dip at the top down the left side to the base and back up the right. The right
    // half mirrors the left about 0.5w, so edit the control points in pairs to keep the apple
    // symmetrical.
    cairo_move_to(c, w * 0.5, h * 0.3);
    cairo_curve_to(c, w * 0.2, h * 0.12, w * 0.05, h * 0.45, w * 0.18, h * 0.72);
    cairo_curve_to(c, w * 0.28, h * 0.92, w * 0.42, h * 0.9, w * 0.5, h * 0.86);
    cairo_curve_to(c, w * 0.58, h * 0.9, w * 0.72, h * 0.92, w * 0.82, h * 0.72);
    cairo_curve_to(c, w * 0.95, h * 0.45, w * 0.8, h * 0.12, w * 0.5, h * 0.3);
    cairo_close_path(c);
  }, it.c[0], kCastShadow | kGloss);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.3); cairo_line_to(c, w * 0.54, h * 0.14); }, Rgb::Hex(0x6d4c41), 2.5);
  p.Solid([&](cairo_t* c) { path::Petal(c, w * 0.55, h * 0.18, w * 0.22, w * 0.08, 1.2); }, Rgb::Hex(0x66bb6a));
}

void DrawBottle(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  auto shape = [&](cairo_t* c) {
    cairo_move_to(c, w * 0.4, h * 0.02);
    cairo_line_to(c, w * 0.6, h * 0.02);
    // The neck is straight down to 0.28h, the shoulders widen until 0.45h, and from there the
    // sides are vertical.
    cairo_line_to(c, w * 0.6, h * 0.28);
    cairo_curve_to(c, w * 0.85, h * 0.34, w * 0.85, h * 0.4, w * 0.85, h * 0.45);
    cairo_line_to(c, w * 0.85, h);
    cairo_line_to(c, w * 0.15, h);
    cairo_line_to(c, w * 0.15, h * 0.45);
    cairo_curve_to(c, w * 0.15, h * 0.4, w * 0.15, h * 0.34, w * 0.4, h * 0.28);
    cairo_close_path(c);
  };
  p.Solid(shape, it.c[0], kCastShadow | kGloss);
  // The label fills the full width between the straight sides, which works because 0.55h lies
  // below the shoulders.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.15, h * 0.55, w * 0.7, h * 0.25); }, it.c[1]);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.38, h * 0.0, w * 0.24, h * 0.06); }, kInk.Lighter(0.3));
  // The highlight goes over the label too, so the shine runs unbroken down the body.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.22, h * 0.46, w * 0.08, h * 0.5); }, {1, 1, 1}, 0.3);
}

void DrawJar(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.1, h * 0.2, w * 0.8, h * 0.8, w * 0.15); }, Rgb::Hex(0xe6f0f2), kCastShadow);
  // The contents start at 0.42h, well below the lid, and sit 0.04w inside the glass, so a pale rim
  // of glass remains around them.
  p.Flat([&](cairo_t* c) { path::RoundRect(c, w * 0.14, h * 0.42, w * 0.72, h * 0.54, w * 0.12); }, it.c[1]);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.14, h * 0.06, w * 0.72, h * 0.16, 4); }, it.c[0]);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.5, h * 0.55, w * 0.3, h * 0.2); }, kWhite, 0.9);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.18, h * 0.28, w * 0.08, h * 0.6); }, {1, 1, 1}, 0.45);
}

void DrawCabinet(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // About one door per 150 units, rounded: w = 370 gives 2 doors of 185. A narrow cabinet still
  // gets one, which also prevents a division by zero below.
  const int doors = std::max(1, int(std::lround(w / 150)));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0].Darker(0.05), kCastShadow);
  for (int i = 0; i < doors; ++i) {
    const double dw = w / doors;
    p.Solid([&](cairo_t* c) { path::RoundRect(c, i * dw + 5, 5, dw - 10, h - 10, 4); }, it.c[0]);
    p.Stroke([&](cairo_t* c) { path::RoundRect(c, i * dw + 18, 18, dw - 36, h - 36, 3); }, it.c[0].Darker(0.15), 2);
    // Even doors have the handle on their right and odd ones on their left, so neighbours pair up.
    // With w = 300 the handles centre on 124 and 176, either side of the gap at 150.
    const double kx = i % 2 ? i * dw + 26 : (i + 1) * dw - 26;
    p.Solid([&](cairo_t* c) { path::RoundRect(c, kx - 3, h - 50, 6, 26, 3); }, kMetal);
  }
}

void DrawCounter(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, top = h * 0.08;
  // Doors and drawers share this count, so a drawer always sits directly above its door.
  const int doors = std::max(1, int(std::lround(w / 140)));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, top, w, h - top); }, it.c[0].Darker(0.05));
  for (int i = 0; i < doors; ++i) {
    const double dw = w / doors;
    p.Solid([&](cairo_t* c) { path::RoundRect(c, i * dw + 5, top + 8, dw - 10, h * 0.24, 4); }, it.c[0]);
    // The height is what remains above the plinth. For h = 300 the worktop ends at 24, the drawer
    // runs from 32 to 104, and the door from 108 to 288, where the plinth begins.
    p.Solid([&](cairo_t* c) { path::RoundRect(c, i * dw + 5, top + h * 0.28, dw - 10, h - top - h * 0.28 - 12, 4); }, it.c[0]);
    p.Solid([&](cairo_t* c) { path::RoundRect(c, i * dw + dw / 2 - 18, top + 8 + h * 0.1, 36, 6, 3); }, kMetal);
  }
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h - 12, w, 12); }, kInk, 0.6);
  // The worktop goes on last so that it lies over the units, and it overhangs the box by 2 on both
  // sides.
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, -2, 0, w + 4, top); }, it.c[1], kCastShadow);
}

void DrawFridge(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, 0, 0, w, h, 14); }, it.c[0], kCastShadow);
  // This line splits the front into two doors; the handles below sit on either side of it, one
  // ending at 0.28h and the other starting at 0.4h.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h * 0.34, w, 3); }, it.c[0].Darker(0.25));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.82, h * 0.12, w * 0.06, h * 0.16, 3); path::RoundRect(c, w * 0.82, h * 0.4, w * 0.06, h * 0.25, 3); }, kMetal);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.08, h * 0.02, w * 0.05, h * 0.96); }, {1, 1, 1}, 0.25);
}

void DrawStove(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0], kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h * 0.15); }, it.c[0].Darker(0.2));
  // Knobs are centred at 0.075h, the middle of the control strip, which is 0.15h high.
  for (int i = 0; i < 4; ++i) p.Solid([&](cairo_t* c) { path::Circle(c, w * (0.2 + i * 0.2), h * 0.075, h * 0.04); }, kInk.Lighter(0.3));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.12, h * 0.25, w * 0.76, h * 0.55, 8); }, kInk.Lighter(0.15));
  p.Flat([&](cairo_t* c) { path::RoundRect(c, w * 0.18, h * 0.32, w * 0.64, h * 0.4, 6); }, Rgb::Hex(0x4a3a30));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.2, h * 0.2, w * 0.6, h * 0.03, 2); }, kMetal);
}

void DrawRug(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // The far edge is 12% narrower at both ends, which makes the rug look laid out on the floor. The
  // outline is reused as a clip so that border and pattern cannot spill over it.
  auto shape = [&](cairo_t* c) { path::Polygon(c, {w * 0.12, 0, w * 0.88, 0, w, h, 0, h}); };
  p.Solid(shape, it.c[0], kCastShadow);
  cairo_save(p.Cr());
  shape(p.Cr());
  cairo_clip(p.Cr());
  // The border slants with the rug's sides, so its distance from them stays close to 0.055w from
  // top to bottom.
  p.Stroke([&](cairo_t* c) { path::Polygon(c, {w * 0.16, h * 0.12, w * 0.84, h * 0.12, w * 0.93, h * 0.88, w * 0.07, h * 0.88}); }, it.c[1], std::max(3.0, h * 0.05));
  for (int i = 0; i < 5; ++i)
    p.Flat([&](cairo_t* c) { path::Ellipse(c, w * (0.25 + i * 0.125), h * 0.5, w * 0.035, h * 0.12); }, it.c[1], 0.8);
  cairo_restore(p.Cr());
}

void DrawLaptop(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.12, h * 0.05, w * 0.78, h * 0.05, w * 0.75, h * 0.82, w * 0.15, h * 0.82}); }, it.c[0], kCastShadow);
  // The screen's outline follows the lid's taper a little further in, which leaves an even bezel.
  p.Gradient([&](cairo_t* c) { path::Polygon(c, {w * 0.16, h * 0.1, w * 0.74, h * 0.1, w * 0.72, h * 0.76, w * 0.18, h * 0.76}); }, it.c[1], it.c[1].Darker(0.4));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.05, h * 0.84, w * 0.85, h * 0.84, w * 0.9, h * 0.95, w * 0.0, h * 0.95}); }, it.c[0].Lighter(0.1), kCastShadow);
  // A separate mouse beside the base: it spans 0.9w to 1.0w, starting where the base's front
  // corner ends.
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.95, h * 0.9, w * 0.05, h * 0.05); }, it.c[0].Lighter(0.1));
}

void DrawCandle(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  cairo_t* cr = p.Cr();
  // The glow is centred 0.2h down and in the middle, so the smaller of the two distances keeps its
  // circle inside the box. For w = 40 and h = 120 that is min(20, 24) = 20.
  const double gr = std::min(w * 0.5, h * 0.2);
  cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h * 0.2, 0, w / 2, h * 0.2, gr);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.85, 0.4, 0.5);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.85, 0.4, 0);
  path::Circle(cr, w / 2, h * 0.2, gr);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.3, h * 0.35, w * 0.4, h * 0.6); }, it.c[0], kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.1); cairo_curve_to(c, w * 0.68, h * 0.2, w * 0.6, h * 0.32, w * 0.5, h * 0.32); cairo_curve_to(c, w * 0.4, h * 0.32, w * 0.42, h * 0.22, w * 0.5, h * 0.1); cairo_close_path(c); }, Rgb::Hex(0xffb300));
  // The holder covers 0.92h to 1.0h and is drawn last, so it hides the candle's foot at 0.95h.
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.96, w * 0.38, h * 0.04); }, kMetal);
}

void DrawUtensils(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // All handles start at 0.5h, below the container's rim at 0.42h, and the container is drawn last
  // to hide their lower ends.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.35, h * 0.5); cairo_line_to(c, w * 0.25, h * 0.1); }, kWood, 4);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.24, h * 0.08, w * 0.08, h * 0.07); }, kWood);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.5); cairo_line_to(c, w * 0.52, h * 0.18); }, kMetal.Darker(0.2), 3);
  p.Stroke([&](cairo_t* c) { path::Ellipse(c, w * 0.52, h * 0.1, w * 0.07, h * 0.09); }, kMetal.Darker(0.2), 2);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.62, h * 0.5); cairo_line_to(c, w * 0.8, h * 0.05); }, kMetal.Darker(0.3), 3.5);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.74, h * 0.0, w * 0.12, h * 0.12, 3); }, kMetal.Darker(0.3));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.18, h * 0.42, w * 0.64, h * 0.58, 6); }, it.c[0], kCastShadow | kGloss);
}

void DrawPlate(Painter& p, const Item& it) {
  const double cx = it.w / 2, cy = it.h / 2, rx = it.w * 0.46, ry = it.h * 0.46;
  p.Solid([&](cairo_t* c) { path::Ellipse(c, cx, cy, rx, ry); }, it.c[0], kCastShadow);
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx, cy, rx * 0.7, ry * 0.7); }, kWhite);
  // The food sits slightly right of and above the centre, and its size follows the plate's radii,
  // so it remains within the inner disc.
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx + rx * 0.15, cy - ry * 0.1, rx * 0.3, ry * 0.3); }, it.c[1]);
}

void DrawToy(Painter& p, const Item& it) {
  const double cx = it.w / 2, cy = it.h / 2, r = std::min(it.w, it.h) * 0.44;
  // Used both to fill the ball and to clip to it, so that the markings end at its edge.
  auto ball = [&](cairo_t* c) { path::Circle(c, cx, cy, r); };
  p.Solid(ball, it.c[0], kCastShadow);
  cairo_save(p.Cr());
  ball(p.Cr());
  cairo_clip(p.Cr());
  // The patch is taller than the ball, 1.1r against r, so the clip carries it right up to the
  // outline.
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx - r * 0.3, cy, r * 0.35, r * 1.1); }, it.c[1]);
  p.Flat([&](cairo_t* c) { path::Star(c, cx + r * 0.4, cy - r * 0.1, r * 0.3, r * 0.13, 5); }, {1, 1, 1});
  cairo_restore(p.Cr());
  // Needs no clip: its centre is about 0.57r from the middle and it reaches at most 0.25r further,
  // which stays inside the ball.
  p.Flat([&](cairo_t* c) { path::Ellipse(c, cx - r * 0.35, cy - r * 0.45, r * 0.25, r * 0.15); }, {1, 1, 1}, 0.45);
}

}  // namespace levelgen
