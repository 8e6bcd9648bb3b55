// Things that make a place recognisable: classroom boards, shop stools, tents, beds, farm animals.
#include "item_draw.h"

namespace levelgen {

namespace {
// Shared tints. kWoodP also stands in where an item carries no second colour, so changing it
// recolours boards and crates that rely on the fallback as well as chopsticks, banner rods and
// easels.
const Rgb kWoodP = Rgb::Hex(0x9c6b45);
const Rgb kSteel = Rgb::Hex(0x8d949c);
const Rgb kPaper{0.97, 0.96, 0.92};
}  // namespace

// Works in the item's own space, from 0,0 at the top left to w,h, with y growing downwards. Nearly
// all sizes are fractions of w and h so the shape stretches with the item. Later calls paint over
// earlier ones, so the order is frame, board, chalk, ledge.
void DrawBlackboard(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // Seeding from it.detail makes the writing repeatable: the same item gets the same line lengths
  // on each run.
  Rng rng(it.detail);
  // A colour sum of zero is read as "no second colour given", so a pure black c[1] cannot be
  // requested here; it turns into kWoodP. The crate, washing machine and easel use the same test
  // with their own fallbacks.
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h * 0.92); }, it.c[1].r + it.c[1].g + it.c[1].b > 0 ? it.c[1] : kWoodP, kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.04, h * 0.05, w * 0.92, h * 0.8); }, it.c[0]);
  // Chalk: a few lines of writing and a little drawing on one side.
  for (int i = 0; i < 4; ++i) {
    // The four lines sit at 0.18, 0.33, 0.48 and 0.63 of h, inside the board's 0.05 to 0.85. They
    // end at 0.6w at the latest, while the circle on the right starts no further left than 0.62w,
    // so writing and drawing stay apart.
    const double y = h * (0.18 + i * 0.15), x0 = w * 0.1, len = w * rng.Uniform(0.25, 0.5);
    p.Stroke([&](cairo_t* c) {
      cairo_move_to(c, x0, y);
      // Points are 9 units apart, so int(x) / 9 grows by one each time and its parity flips,
      // giving a zigzag. From x0 = 20 the quotients are 2, 3, 4, and the offsets +3, -3, +3.
      for (double x = x0; x < x0 + len; x += 9) cairo_line_to(c, x, y + ((int(x) / 9) % 2 ? -3 : 3));
    }, kPaper, 2.0, 0.8);
  }
  p.Stroke([&](cairo_t* c) { path::Circle(c, w * 0.76, h * 0.4, std::min(w, h) * 0.14); }, kPaper, 2.2, 0.8);
  p.Stroke([&](cairo_t* c) { path::Star(c, w * 0.76, h * 0.4, std::min(w, h) * 0.07, std::min(w, h) * 0.03, 5); }, Rgb::Hex(0xffe680), 2.0, 0.8);
  // The ledge spans 0.88h to 0.94h, so it has to come after the frame, whose lower edge at 0.92h
  // it covers.
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.02, h * 0.88, w * 0.96, h * 0.06); }, kWoodP.Lighter(0.1));
}

// Built from back to front: the seat is painted last because its ellipse reaches down to 0.26h and
// hides the square leg tops at 0.2h.
void DrawStool(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.2, h * 0.2, w * 0.3, h * 0.2, w * 0.18, h, w * 0.08, h}); }, kSteel.Darker(0.2));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.7, h * 0.2, w * 0.8, h * 0.2, w * 0.92, h, w * 0.82, h}); }, kSteel.Darker(0.2));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.16, h * 0.62, w * 0.68, h * 0.05); }, kSteel.Darker(0.1));
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.14, w * 0.48, h * 0.12); }, it.c[0], kCastShadow | kGloss);
}

// The contents go first and the bowl's wall over them. The food ellipse spans 0.33h to 0.57h and
// the wall starts at 0.47h, so just the upper part of the food shows above the rim. Painting the
// wall earlier would leave the food lying on its outside.
void DrawBowl(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // Chopsticks across the rim lean one way.
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.5, h * 0.05, w * 0.56, h * 0.02, w * 0.95, h * 0.42, w * 0.9, h * 0.45}); }, kWoodP.Lighter(0.2));
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.45, w * 0.46, h * 0.12); }, Rgb::Hex(0xf2d9a0));
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.36, h * 0.43, w * 0.1, h * 0.05); }, Rgb::Hex(0xf08a8a));
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.6, h * 0.44, w * 0.09, h * 0.045); }, Rgb::Hex(0x5fae4f));
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.04, h * 0.47);
    // Both control points lie at 0.95h, but a cubic curve covers only three quarters of the way to
    // them, so the wall's lowest point is about 0.83h. Closing the path draws the straight rim.
    cairo_curve_to(c, w * 0.08, h * 0.95, w * 0.92, h * 0.95, w * 0.96, h * 0.47);
    cairo_close_path(c);
  }, it.c[0], kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.2, h * 0.6, w * 0.6, h * 0.04); }, kPaper, 0.8);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.35, h * 0.86, w * 0.3, h * 0.1); }, it.c[0].Darker(0.15));
}

void DrawCrate(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  // A heap of fruit or vegetables, then the slatted box in front.
  for (int i = 0; i < 9; ++i) {
    const double r = w * rng.Uniform(0.09, 0.13);
    // Items 0 to 4 form the lower row and 5 to 8 the upper one, shifted by 0.09w, half the 0.18w
    // spacing. Item 5 thus lands around 0.23w, midway between items 0 and 1 at 0.14w and 0.32w,
    // before the small random jitter.
    const double x = w * (0.14 + (i % 5) * 0.18) + rng.Bell() * w * 0.02 + (i >= 5 ? w * 0.09 : 0);
    const double y = i >= 5 ? h * 0.24 : h * 0.36;
    // Pieces that would stick out of the sides are dropped, not moved, so a heap may have fewer
    // than nine. A dropped piece also skips the colour draw below, which changes the random values
    // later pieces receive.
    if (x - r < 0 || x + r > w) continue;
    // The radius follows w but the row height follows h, so on a flat crate the fruit could rise
    // above the item. With w = 100, h = 40 and r = 12, the upper row's y of 9.6 becomes 13,
    // leaving one unit free at the top.
    p.Solid([&](cairo_t* c) { path::Circle(c, x, std::max(y, r + 1), r); }, it.c[0].Mix(it.c[0].Lighter(0.3), rng.Unit() * 0.5), kGloss);
  }
  // The box front starts at 0.4h and must follow the heap, since it hides the lower parts of the
  // fruit and makes them seem to sit inside.
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, h * 0.4, w, h * 0.6); }, it.c[1].r + it.c[1].g + it.c[1].b > 0 ? it.c[1] : kWoodP, kCastShadow);
  for (int i = 0; i < 3; ++i)
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h * (0.52 + i * 0.16), w, h * 0.025); }, kWoodP.Darker(0.35), 0.6);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.3, h * 0.58, w * 0.4, h * 0.2); }, kPaper, 0.85);
}

// The darker panel and the opening are laid over the full triangle. The seam stops at 0.35h,
// exactly where the opening's tip begins.
void DrawTent(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.5, 0, w, h, 0, h}); }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.5, h * 0.04, w * 0.3, h, w * 0.5, h * 0.9}); }, it.c[0].Darker(0.25));
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.5, h * 0.35, w * 0.62, h, w * 0.5, h}); }, Rgb::Hex(0x2b2730), 0.85);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, 0); cairo_line_to(c, w * 0.5, h * 0.35); }, it.c[0].Darker(0.4), 2);
}

// A side view with the head end on the left. The blanket comes after the pillow because it
// overlaps it between 0.3w and 0.34w.
void DrawBed(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, 0, 0, w * 0.1, h, 6); }, it.c[1], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.04, h * 0.5, w * 0.94, h * 0.35); }, it.c[1].Darker(0.1), kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.1, h * 0.3, w * 0.24, h * 0.22, 12); }, kPaper);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.3, h * 0.36, w * 0.7, h * 0.34, 10); }, it.c[0]);
  // Stripes start at 0.42w, 0.60w and 0.78w, and the last ends at 0.83w, so they stay within the
  // blanket's 0.3w to 1.0w. Their height repeats the blanket's 0.34h; change both together.
  for (int i = 0; i < 3; ++i)
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * (0.42 + i * 0.18), h * 0.36, w * 0.05, h * 0.34); }, it.c[0].Lighter(0.35), 0.7);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.9, h * 0.8, w * 0.06, h * 0.2); }, it.c[1].Darker(0.25));
}

// A side view facing right. The seat is painted last so that it covers the top of the front leg,
// which begins at 0.55h inside the seat's 0.5h to 0.6h.
void DrawChair(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.12, 0, w * 0.14, h); }, it.c[0].Darker(0.1), kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.08, h * 0.05, w * 0.22, h * 0.45, 6); }, it.c[0]);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.78, h * 0.55, w * 0.1, h * 0.45); }, it.c[0].Darker(0.15), kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.08, h * 0.5, w * 0.86, h * 0.1, 4); }, it.c[0], kCastShadow);
}

void DrawSnowman(Painter& p, const Item& it) {
  // The bottom ball is limited by both width and height, and the other two are fixed shares of it,
  // so the figure keeps its proportions in a box of odd shape.
  const double w = it.w, h = it.h, r0 = std::min(w * 0.45, h * 0.3), r1 = r0 * 0.68, r2 = r0 * 0.48;
  // Each ball sinks into the one below by 0.3 of its own radius. The max keeps the head's top 2
  // units inside the item. For w = 100 and h = 150, r0 is 45 and the plain stacking would put the
  // head's centre near -7, so it becomes r2 + 2 = 23.6 and the head overlaps the middle ball more.
  // At h = 200 it stays at about 43.
  const double y0 = h - r0, y1 = y0 - r0 - r1 * 0.7, y2 = std::max(r2 + 2, y1 - r1 - r2 * 0.7);
  // Goes from bottom to top so each ball overlaps the one beneath. The scarf, face and buttons
  // depend on these centres and must be painted afterwards.
  for (auto [y, r] : {std::pair{y0, r0}, std::pair{y1, r1}, std::pair{y2, r2}})
    p.Solid([&](cairo_t* c) { path::Circle(c, w / 2, y, r); }, kPaper, kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w / 2 - r1 * 0.9, y1 - r1 * 0.75, r1 * 1.8, r1 * 0.35, 6); }, it.c[0]);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w / 2 + r1 * 0.3, y1 - r1 * 0.6, r1 * 0.35, r1 * 0.9); }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w / 2, y2, w / 2 + r2 * 0.9, y2 + r2 * 0.15, w / 2, y2 + r2 * 0.3}); }, Rgb::Hex(0xf08a30));
  for (int s = -1; s <= 1; s += 2) p.Flat([&](cairo_t* c) { path::Circle(c, w / 2 + s * r2 * 0.35, y2 - r2 * 0.25, r2 * 0.1); }, Rgb::Hex(0x222222));
  for (int i = 0; i < 3; ++i) p.Flat([&](cairo_t* c) { path::Circle(c, w / 2, y0 - r0 * 0.5 + i * r0 * 0.35, r0 * 0.07); }, Rgb::Hex(0x333333));
}

void DrawWashingMachine(Painter& p, const Item& it) {
  // The door radius uses the smaller side, so the ring centred at 0.58h ends at 0.88h at the
  // lowest and stays between 0.2w and 0.8w.
  const double w = it.w, h = it.h, r = std::min(w, h) * 0.3;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, 0, 0, w, h, 8); }, it.c[0], kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.06, h * 0.05, w * 0.88, h * 0.14); }, it.c[0].Darker(0.08));
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.78, h * 0.12, h * 0.04); }, kSteel);
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.5, h * 0.58, r); }, kSteel.Lighter(0.3));
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.5, h * 0.58, r * 0.78); }, Rgb::Hex(0x5a86b0));
  // Painted between the glass and the pale highlight, so it appears behind the door. An unset c[1]
  // falls back to a red tone.
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.42, h * 0.64, r * 0.4, r * 0.25); }, it.c[1].r + it.c[1].g + it.c[1].b > 0 ? it.c[1] : Rgb::Hex(0xe06a6a), 0.9);
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.4, h * 0.48, r * 0.3, r * 0.12); }, {1, 1, 1}, 0.4);
}

void DrawPiano(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h * 0.62); }, it.c[0], kCastShadow | kGloss);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, -0.0, h * 0.56, w, h * 0.12); }, it.c[0].Lighter(0.1));
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.04, h * 0.6, w * 0.92, h * 0.06); }, kPaper);
  for (int i = 0; i < 14; ++i)
    if (i % 7 != 2 && i % 7 != 6) p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * (0.06 + i * 0.064), h * 0.6, w * 0.025, h * 0.035); }, Rgb::Hex(0x202020));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.06, h * 0.68, w * 0.07, h * 0.32); cairo_rectangle(c, w * 0.87, h * 0.68, w * 0.07, h * 0.32); }, it.c[0].Darker(0.2));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.35, h * 0.15, w * 0.3, h * 0.18); }, kPaper, kThinOutline);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.72, h * 0.06, w * 0.12, h * 0.16, 3); }, Rgb::Hex(0xf0c040));
}

void DrawTelescope(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  for (double fx : {0.3, 0.5, 0.7})
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.55); cairo_line_to(c, w * fx, h * 0.98); }, Rgb::Hex(0x3a3a44), std::max(3.0, w * 0.03));
  // The tube is drawn around its own origin, then moved to the tripod's head and turned. The
  // matching restore below is essential: without it, whatever this painter draws next would be
  // shifted and tilted too.
  cairo_save(p.Cr());
  cairo_translate(p.Cr(), w * 0.5, h * 0.5);
  // With y pointing down, a negative angle turns anticlockwise on screen, so the right end with
  // the wide rim rises by about 34 degrees.
  cairo_rotate(p.Cr(), -0.6);
  const double L = std::min(w, h) * 0.55, r = std::min(w, h) * 0.09;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, -L * 0.55, -r, L * 1.3, r * 2, r * 0.6); }, it.c[0], kGloss);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, L * 0.7, -r * 1.2, L * 0.1, r * 2.4); }, it.c[0].Darker(0.25));
  cairo_restore(p.Cr());
}

void DrawFerrisWheel(Painter& p, const Item& it) {
  // The radius is bounded so that the wheel clears the ground: the lowest cabin ends at cy +
  // 0.99r, which is at most about 0.88h.
  const double w = it.w, h = it.h, r = std::min(w * 0.45, h * 0.42), cx = w / 2, cy = r + h * 0.04;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {cx, cy, cx - r * 0.55, h, cx - r * 0.45, h}); path::Polygon(c, {cx, cy, cx + r * 0.45, h, cx + r * 0.55, h}); }, kSteel.Darker(0.1));
  p.Stroke([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.88); }, kSteel.Lighter(0.2), std::max(3.0, r * 0.04));
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, cx, cy); cairo_line_to(c, cx + std::cos(a) * r * 0.88, cy + std::sin(a) * r * 0.88); }, kSteel.Lighter(0.3), 1.6, 0.8);
  }
  // A second loop, so that all cabins lie over all spokes. Positions follow the same angles as the
  // spoke ends, but the boxes are not rotated and so hang upright. Twelve is even, so the two
  // alternating colours also differ where the ring closes, between 11 and 0.
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6, x = cx + std::cos(a) * r * 0.88, y = cy + std::sin(a) * r * 0.88;
    p.Solid([&](cairo_t* c) { path::RoundRect(c, x - r * 0.08, y - r * 0.02, r * 0.16, r * 0.13, 3); }, i % 2 ? it.c[0] : it.c[0].RotateHue(50));
  }
  p.Solid([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.08); }, it.c[0].Darker(0.2));
}

void DrawBanner(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h * 0.06); }, kWoodP);
  // The cloth begins at 0.05h, slightly above the rod's lower edge at 0.06h, so no gap can show
  // between them. The hem alternates between h and 0.9h, giving slanted, uneven tails.
  auto cloth = [&](cairo_t* c) {
    cairo_move_to(c, w * 0.06, h * 0.05);
    cairo_line_to(c, w * 0.94, h * 0.05);
    cairo_line_to(c, w * 0.94, h);
    cairo_line_to(c, w * 0.52, h * 0.9);
    cairo_line_to(c, w * 0.48, h);
    cairo_line_to(c, w * 0.06, h * 0.9);
    cairo_close_path(c);
  };
  p.Solid(cloth, it.c[0]);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.5, h * 0.4, std::min(w, h) * 0.2); }, kPaper, 0.95);
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.42, h * 0.32, w * 0.62, h * 0.38, w * 0.44, h * 0.5}); }, it.c[0].Darker(0.2));
}

void DrawBarrel(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  auto body = [&](cairo_t* c) {
    cairo_move_to(c, w * 0.12, 0);
    cairo_line_to(c, w * 0.88, 0);
    // The control points touch the item's edge, yet the curve bulges only to 0.97w, so the sides
    // stay inside the box. The left side mirrors this at 0.03w.
    cairo_curve_to(c, w * 1.0, h * 0.3, w * 1.0, h * 0.7, w * 0.88, h);
    cairo_line_to(c, w * 0.12, h);
    cairo_curve_to(c, 0, h * 0.7, 0, h * 0.3, w * 0.12, 0);
    cairo_close_path(c);
  };
  p.Solid(body, it.c[0], kCastShadow);
  for (double y : {0.18, 0.78}) p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.04, h * y, w * 0.92, h * 0.06); }, kSteel.Darker(0.3));
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.03, w * 0.36, h * 0.03); }, it.c[0].Darker(0.3));
}

// Legs come first so the fleece hides their tops, and the head follows so it lies in front of the
// fleece.
void DrawSheep(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.25, h * 0.6, w * 0.08, h * 0.4); cairo_rectangle(c, w * 0.62, h * 0.6, w * 0.08, h * 0.4); }, Rgb::Hex(0x2d2a2e));
  p.Solid([&](cairo_t* c) { path::Puff(c, w * 0.45, h * 0.45, w * 0.36, h * 0.26, 9, 0.22, it.detail); }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.84, h * 0.36, w * 0.12, h * 0.15); }, Rgb::Hex(0x3a3436));
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.88, h * 0.32, w * 0.02); }, {1, 1, 1});
}

void DrawSlide(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.06, h * 0.1, w * 0.05, h * 0.9); cairo_rectangle(c, w * 0.26, h * 0.1, w * 0.05, h * 0.9); }, kSteel);
  for (int i = 1; i < 6; ++i) p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.08, h * (0.1 + i * 0.15), w * 0.21, h * 0.025); }, kSteel.Darker(0.2));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.04, h * 0.06, w * 0.3, h * 0.08); }, it.c[0].Darker(0.1));
  // One closed strip: the first curve runs down the chute's upper edge and the second returns
  // along its lower edge. Both ends are 0.1h thick, so moving one edge means moving the other with
  // it.
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.3, h * 0.06);
    cairo_curve_to(c, w * 0.55, h * 0.2, w * 0.65, h * 0.85, w, h * 0.9);
    cairo_line_to(c, w, h);
    cairo_curve_to(c, w * 0.6, h * 0.95, w * 0.5, h * 0.3, w * 0.3, h * 0.16);
    cairo_close_path(c);
  }, it.c[0], kCastShadow);
}

// Falling weather over a whole picture: snow (variant 0) or rain (variant 1).
void DrawWeather(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const Visible view(p.Cr());
  // Just the value 1 selects rain; any other variant falls through to snow.
  if (it.variant == 1) {
    for (int i = 0; i < 220; ++i) {
      // All random values are taken before the visibility test, so a drop keeps its place
      // whichever part of the picture is being painted. Testing first and drawing numbers later
      // would make drops jump between views. The margins of 12 and 30 leave room for the lean of 6
      // and the longest drop of 26, and assume an item larger than that.
      const double x = rng.Uniform(0, it.w - 12), y = rng.Uniform(0, it.h - 30), l = rng.Uniform(14, 26);
      if (!view.Sees(x, y, x + 6, y + l)) continue;
      p.Stroke([&](cairo_t* c) { cairo_move_to(c, x + 6, y); cairo_line_to(c, x, y + l); }, it.c[0], 1.4, 0.45);
    }
    return;
  }
  for (int i = 0; i < 180; ++i) {
    const double r = rng.Uniform(1.5, 4.5), x = rng.Uniform(r, it.w - r), y = rng.Uniform(r, it.h - r);
    // The opacity is drawn even for flakes that are not visible, for the same reason as with the
    // rain: it keeps the random sequence in step.
    const double alpha = rng.Uniform(0.6, 0.95);
    if (view.Sees(x - r, y - r, x + r, y + r)) p.Flat([&](cairo_t* c) { path::Circle(c, x, y, r); }, it.c[0], alpha);
  }
}

// Steps climbing away from the viewer, drawn over the ground.
void DrawStairs(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const int n = 9;
  for (int i = 0; i < n; ++i) {
    // Step 0 is the nearest, at the bottom. The inset grows from 0 to 0.3w on each side, so the
    // flight narrows from w to 0.4w. Each step's top edge and inset equal the next step's bottom
    // ones, which leaves no gaps.
    const double t0 = double(i) / n, t1 = double(i + 1) / n;
    const double y0 = h * (1 - t1), y1 = h * (1 - t0);
    const double in0 = w * 0.3 * t0, in1 = w * 0.3 * t1;
    const Rgb face = it.c[0].Darker(0.12 * (i % 2));
    p.Flat([&](cairo_t* c) { path::Polygon(c, {in0, y1, w - in0, y1, w - in1, y0, in1, y0}); }, face);
    // Marks the lowest 30 percent of each step in the second colour. With h = 90, step 0 spans 80
    // to 90 and its strip 87 to 90.
    p.Flat([&](cairo_t* c) { path::Polygon(c, {in0, y1, w - in0, y1, w - in0 - 1, y1 - (y1 - y0) * 0.3, in0 + 1, y1 - (y1 - y0) * 0.3}); }, it.c[1], 0.8);
  }
}

}  // namespace levelgen

namespace levelgen {

void DrawTrain(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, 0, h * 0.04, w, h * 0.86, h * 0.12); }, Rgb::Hex(0xeef0f2), kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h * 0.62, w, h * 0.12); }, it.c[0]);
  // Picks a window count that keeps windows in proportion to the train's height, with at least
  // two. For w = 400 and h = 100, 400 / 70 gives 5. The height must be above zero for the division
  // to make sense.
  const int n = std::max(2, int(w / (h * 0.7)));
  for (int i = 0; i < n; ++i) {
    // Each window owns a cell of w / n and fills its middle 60 percent. With w = 400 and n = 5 the
    // first one starts at 16 and is 48 wide, leaving 16 on both sides of its 80-unit cell.
    const double x = w * (i + 0.2) / n, ww = w * 0.6 / n;
    p.Solid([&](cairo_t* c) { path::RoundRect(c, x, h * 0.18, ww, h * 0.34, 4); }, Rgb::Hex(0x7fb0d8), kThinOutline);
    p.Flat([&](cairo_t* c) { path::Polygon(c, {x + ww * 0.1, h * 0.2, x + ww * 0.35, h * 0.2, x + ww * 0.1, h * 0.4}); }, {1, 1, 1}, 0.4);
  }
  for (double fx : {0.12, 0.3, 0.7, 0.88}) p.Solid([&](cairo_t* c) { path::Circle(c, w * fx, h * 0.9, h * 0.09); }, Rgb::Hex(0x3a3a44));
}

void DrawBathtub(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.86, 0, w * 0.04, h * 0.45); path::RoundRect(c, w * 0.76, 0, w * 0.14, h * 0.06, 3); }, kSteel);
  // The foam must precede the tub: the bubbles reach down to 0.46h or 0.5h, and the tub's wall
  // from 0.4h hides their lower parts.
  for (int i = 0; i < 6; ++i)
    p.Solid([&](cairo_t* c) { path::Circle(c, w * (0.18 + i * 0.11), h * 0.38 + (i % 2) * h * 0.04, h * 0.08); }, {1, 1, 1}, kThinOutline);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, 0, h * 0.4);
    cairo_line_to(c, w, h * 0.4);
    cairo_curve_to(c, w, h * 0.85, w * 0.85, h * 0.88, w * 0.75, h * 0.88);
    cairo_line_to(c, w * 0.25, h * 0.88);
    cairo_curve_to(c, w * 0.15, h * 0.88, 0, h * 0.85, 0, h * 0.4);
    cairo_close_path(c);
  }, it.c[0], kCastShadow | kGloss);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.14, h * 0.86, w * 0.06, h * 0.14); cairo_rectangle(c, w * 0.8, h * 0.86, w * 0.06, h * 0.14); }, kSteel.Darker(0.2));
}

}  // namespace levelgen

namespace levelgen {

void DrawBamboo(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const int stalks = 2 + int(rng.Next() % 2);
  for (int i = 0; i < stalks; ++i) {
    // Two stalks stand at 0.2w and 0.8w, three at 0.2w, 0.5w and 0.8w, each with a little jitter.
    // The minimum width of 6 keeps them visible on narrow items.
    const double x = w * (0.2 + 0.6 * i / std::max(1, stalks - 1)) + rng.Bell() * w * 0.05, sw = std::max(6.0, w * 0.09);
    const Rgb g = it.c[0].Mix(it.c[0].Darker(0.25), rng.Unit() * 0.5);
    p.Solid([&](cairo_t* c) { cairo_rectangle(c, x - sw / 2, 0, sw, h); }, g, kNoShade);
    // The random start is drawn once per stalk, so the joints are evenly spaced within a stalk but
    // do not line up with its neighbours. A start of 0.1h gives six, the last at 0.9h.
    for (double y = h * rng.Uniform(0.05, 0.15); y < h; y += h * 0.16)
      p.Flat([&](cairo_t* c) { cairo_rectangle(c, x - sw * 0.6, y, sw * 1.2, std::max(2.0, h * 0.008)); }, g.Darker(0.3));
    for (int l = 0; l < 3; ++l) {
      const double ly = h * rng.Uniform(0.1, 0.7), dir = (l % 2 ? 1 : -1);
      // A leaf is 0.1w to each side of its centre, so this clamp keeps it inside the item. A left
      // leaf on a stalk at 0.2w would be centred at 0.02w and is moved to 0.1w.
      const double lx = std::clamp(x + dir * w * 0.18, w * 0.1, w * 0.9);
      p.Solid([&](cairo_t* c) { path::Ellipse(c, lx, ly, w * 0.1, h * 0.015); }, it.c[0].Lighter(0.1), kNoShade | kThinOutline);
    }
  }
}

// The ripple lies under everything. The head's colour is derived from the body's by a hue shift,
// so a single item colour sets both.
void DrawDuck(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.45, h * 0.9, w * 0.45, h * 0.08); }, {1, 1, 1}, 0.35);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.05, h * 0.5);
    cairo_curve_to(c, w * 0.05, h * 0.95, w * 0.75, h * 0.95, w * 0.8, h * 0.6);
    cairo_line_to(c, w * 0.25, h * 0.5);
    cairo_close_path(c);
  }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.72, h * 0.3, std::min(w, h) * 0.2); }, it.c[0].RotateHue(-30).Darker(0.1));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.86, h * 0.3, w * 0.99, h * 0.36, w * 0.86, h * 0.42}); }, Rgb::Hex(0xf2a830));
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.76, h * 0.25, std::min(w, h) * 0.035); }, Rgb::Hex(0x222222));
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.4, h * 0.62, w * 0.18, h * 0.08); }, it.c[0].Darker(0.2));
}

// Legs, then the sheet over them, then the picture. Within the picture the triangle comes last and
// covers part of the disc, and the ledge at 0.6h meets the sheet's lower edge.
void DrawEasel(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.45, 0, w * 0.55, 0, w * 0.9, h, w * 0.8, h}); path::Polygon(c, {w * 0.45, 0, w * 0.55, 0, w * 0.2, h, w * 0.1, h}); }, kWoodP);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.08, h * 0.1, w * 0.84, h * 0.5); }, kPaper, kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.12, h * 0.14, w * 0.76, h * 0.2); }, it.c[0].Lighter(0.4));
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.5, h * 0.38, w * 0.14); }, it.c[0]);
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.12, h * 0.56, w * 0.4, h * 0.4, w * 0.7, h * 0.56}); }, it.c[1].r + it.c[1].g + it.c[1].b > 0 ? it.c[1] : Rgb::Hex(0x5fae4f));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.05, h * 0.6, w * 0.9, h * 0.04); }, kWoodP.Darker(0.2));
}

}  // namespace levelgen
