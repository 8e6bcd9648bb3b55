// Plants, animals and things in the sky.
#include "item_draw.h"

#include <array>
#include <vector>

namespace levelgen {

// Builds the cloud from one outline that is used twice: first as a clip holding the shadow colour,
// then shifted and filled with the lit colour. The outline is 4 + detail % 3 overlapping circles
// in a row plus a rounded slab, so a detail of 7 gives 5 circles.
void DrawCloud(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb base = it.c[0];
  auto shape = [&](cairo_t* c) {
    // The generator is seeded inside the lambda on purpose. The outline is traced once for the
    // clip and again for the lit fill, and both passes must draw the same numbers. Moving this
    // line outside would make the second pass continue the sequence, so the lit part would no
    // longer match the clip.
    Rng rng(it.detail);
    const int n = 4 + int(it.detail % 3);
    for (int i = 0; i < n; ++i) {
      // Puts the circles at the middle of equal slots, so with n = 4 the values are 0.125, 0.375,
      // 0.625 and 0.875. The sine in the next step peaks at t = 0.5, which makes the middle
      // circles the largest and the end ones the smallest.
      const double t = (i + 0.5) / n;
      const double r = h * (0.22 + 0.16 * std::sin(t * M_PI)) * rng.Uniform(0.85, 1.1);
      const double cx = w * (0.18 + 0.64 * t) + rng.Bell() * w * 0.03;
      const double cy = h * 0.62 - r * 0.55;
      // The max keeps the top of a big circle 2 units inside the item. A radius of 0.418h would
      // give cy of about 0.39h, less than the radius, so without it the puff would be cut off at
      // the upper edge.
      path::Circle(c, cx, std::max(r + 2, cy), r);
    }
    // The slab spans 0.45h to 0.78h and joins the circles into one body, closing the gaps that
    // would otherwise show between them along the bottom.
    path::RoundRect(c, w * 0.1, h * 0.45, w * 0.8, h * 0.33, h * 0.16);
  };
  // Cel shadow on the underside: the cloud shifted up, in the lit colour, over the shadow colour.
  cairo_save(p.Cr());
  shape(p.Cr());
  // cairo_clip uses up the current path and fixes the clip where it stands, so the translate
  // further down moves the lit cloud but not the clip. That difference is what leaves a strip of
  // shadow colour visible.
  cairo_clip(p.Cr());
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[1], p.Anime() ? 1.0 : 0.9);
  cairo_translate(p.Cr(), -w * 0.03, -h * 0.14);
  if (p.Anime())
    p.Flat(shape, base);
  else
    p.Gradient(shape, base, base.Mix(it.c[1], 0.4), 0.95);
  // Drops both the clip and the shift. Without it, whatever is painted next would be offset and
  // cut to the cloud.
  cairo_restore(p.Cr());
}

// Layers three circles from the back forward: a soft halo out to r, a disc at 0.46r and a lighter
// core at 0.36r. The halo has to come first because the disc covers its brightest part.
void DrawSun(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
  cairo_t* cr = p.Cr();
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, r * 0.3, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(g, 0, it.c[0].r, it.c[0].g, it.c[0].b, 0.6);
  // Alpha reaches 0 exactly at r, the radius of the circle filled below, so the halo fades out
  // with no visible rim. If one radius changes, the other has to follow.
  cairo_pattern_add_color_stop_rgba(g, 1, it.c[0].r, it.c[0].g, it.c[0].b, 0);
  path::Circle(cr, cx, cy, r);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  // cairo_set_source holds its own reference to the pattern, so this only gives up the one
  // obtained at creation. Leaving it out would leak a pattern per sun.
  cairo_pattern_destroy(g);
  p.Solid([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.46); }, it.c[0], kNoShade | kNoOutline);
  p.Flat([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.36); }, it.c[0].Lighter(0.5));
}

// Paints a pale halo in a fixed tint, then clips to a crescent and paints the disc and two craters
// through that clip, so nothing of them lands in the dark bite.
void DrawMoon(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
  cairo_t* cr = p.Cr();
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, r * 0.4, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.9, 0.35);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.9, 0);
  path::Circle(cr, cx, cy, r);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  auto crescent = [&](cairo_t* c) {
    path::Circle(c, cx, cy, r * 0.55);
    path::Circle(c, cx + r * 0.28, cy - r * 0.16, r * 0.47);
    // Even-odd keeps the area covered by exactly one of the two circles, so their overlap becomes
    // the bite. With the winding rule the overlap could be filled and the crescent lost.
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
  };
  cairo_save(cr);
  crescent(cr);
  cairo_clip(cr);
  // The biting circle sticks out past the moon, reaching about 0.79r from the centre against
  // 0.55r, so the even-odd clip also lets through a sliver on the far side. Filling a disc of only
  // 0.56r, rather than the whole box, keeps that sliver nearly unpainted.
  p.Flat([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.56); }, it.c[0]);
  // Both craters lie wholly on the crescent. This one is about 0.59r from the centre of the bite,
  // more than the 0.47r + 0.09r at which they would touch.
  p.Flat([&](cairo_t* c) { path::Circle(c, cx - r * 0.22, cy + r * 0.15, r * 0.09); }, it.c[0].Darker(0.12));
  p.Flat([&](cairo_t* c) { path::Circle(c, cx - r * 0.32, cy - r * 0.12, r * 0.06); }, it.c[0].Darker(0.12));
  cairo_restore(cr);
  // The restore has already brought back the fill rule that was in force at the save. This sets
  // winding outright, so later shapes get it whatever that earlier rule was.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Variant 1 gets a radial glow behind the star, while other variants draw the star alone. The star
// sits 0.06r below the centre with an outer radius of 0.78r, so it reaches at most 0.84r and stays
// inside the glow.
void DrawStar(Painter& p, const Item& it) {
  const double r = std::min(it.w, it.h) / 2;
  if (it.variant == 1) {  // twinkling in the sky
    cairo_t* cr = p.Cr();
    cairo_pattern_t* g = cairo_pattern_create_radial(it.w / 2, it.h / 2, 0, it.w / 2, it.h / 2, r);
    cairo_pattern_add_color_stop_rgba(g, 0, it.c[0].r, it.c[0].g, it.c[0].b, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, it.c[0].r, it.c[0].g, it.c[0].b, 0);
    path::Circle(cr, it.w / 2, it.h / 2, r);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
  p.Solid([&](cairo_t* c) { path::Star(c, it.w / 2, it.h / 2 + r * 0.06, r * 0.78, r * 0.34, 5); }, it.c[0],
          kNoShade | kThinOutline);
}

// Makes a leafy mass from a ring of n circles and one in the middle, all filled as a single shape
// so that no outlines show between them. The same seed and sizes give the same mass.
static void Canopy(Painter& p, double cx, double cy, double rx, double ry, Rgb c, uint32_t seed, int n) {
  Rng rng(seed);
  // The circles are worked out once and stored, so the shape callback can be traced repeatedly
  // with the same result, and the highlights below can find the circles they belong to.
  std::vector<std::array<double, 3>> blobs;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n + rng.Uniform(-0.3, 0.3);
    const double r = std::min(rx, ry) * rng.Uniform(0.42, 0.55);
    // Subtracting r from both half-axes keeps the circle inside the box cx ± rx, cy ± ry. As r is
    // at most 0.55 of the smaller half-axis, the difference stays positive.
    blobs.push_back({cx + std::cos(a) * (rx - r), cy + std::sin(a) * (ry - r), r});
  }
  // Fills the hollow inside the ring. It must stay the last entry, because the highlight loop
  // stops before the final element: with n = 7 it lights circles 0, 2, 4 and 6 and leaves this
  // one, number 7, alone.
  blobs.push_back({cx, cy, std::min(rx, ry) * 0.62});
  auto shape = [&](cairo_t* cr) {
    for (auto& b : blobs) path::Circle(cr, b[0], b[1], b[2]);
  };
  p.Solid(shape, c, kCastShadow);
  if (p.Anime()) {
    // Leaf clumps catching the light.
    for (size_t i = 0; i + 1 < blobs.size(); i += 2)
      p.Flat([&](cairo_t* cr) { path::Ellipse(cr, blobs[i][0] - blobs[i][2] * 0.2, blobs[i][1] - blobs[i][2] * 0.3, blobs[i][2] * 0.45, blobs[i][2] * 0.28); },
             c.Lighter(0.22), 0.9);
  }
}

// Trunk first, then foliage, then fruit. The trunk ends at 0.45h while the main canopy reaches
// down to 0.64h, so the canopy hides the cut-off top.
void DrawTree(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb trunk = it.c[1];
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.42, h);
    cairo_curve_to(c, w * 0.45, h * 0.75, w * 0.46, h * 0.6, w * 0.45, h * 0.45);
    cairo_line_to(c, w * 0.56, h * 0.45);
    cairo_curve_to(c, w * 0.55, h * 0.6, w * 0.56, h * 0.75, w * 0.6, h);
    cairo_close_path(c);
    // a side branch makes the tree lopsided
    cairo_move_to(c, w * 0.54, h * 0.62);
    // The branch is a second closed outline in the same path as the trunk, so the two are filled
    // in one go. Its tip, near 0.75w and 0.5h, ends under the small canopy drawn below.
    cairo_line_to(c, w * 0.74, h * 0.48);
    cairo_line_to(c, w * 0.76, h * 0.52);
    cairo_line_to(c, w * 0.555, h * 0.69);
    cairo_close_path(c);
  }, trunk, kCastShadow);
  Canopy(p, w * 0.47, h * 0.33, w * 0.43, h * 0.31, it.c[0], it.detail, 7);
  // Using detail + 1 gives the small canopy its own circle layout, where the plain seed would
  // repeat the random sequence of the big one.
  Canopy(p, w * 0.78, h * 0.45, w * 0.17, h * 0.1, it.c[0].Lighter(0.05), it.detail + 1, 5);
  if (it.variant == 1) {  // fruit
    // A separate seed keeps the fruit positions independent of the canopies, so changing how many
    // numbers Canopy draws does not move the fruit.
    Rng rng(it.detail + 7);
    for (int i = 0; i < 7; ++i) {
      const double x = w * rng.Uniform(0.2, 0.75), y = h * rng.Uniform(0.15, 0.5);
      p.Solid([&](cairo_t* c) { path::Circle(c, x, y, w * 0.035); }, it.c[2], kNoShade | kThinOutline);
    }
  }
}

// Draws a forked trunk, nine overlapping blossom puffs and then 40 small stars. One generator
// serves the puffs and the stars in turn, so adding or removing a draw anywhere shifts everything
// after it for the same detail.
void DrawBlossomTree(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const Rgb trunk = it.c[1];
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.4, h);
    cairo_curve_to(c, w * 0.46, h * 0.8, w * 0.42, h * 0.6, w * 0.35, h * 0.4);
    cairo_line_to(c, w * 0.42, h * 0.38);
    // This curve dips between the two limbs and forms the fork, joining the left limb's end at
    // 0.38h to the right one's at 0.36h.
    cairo_curve_to(c, w * 0.48, h * 0.5, w * 0.5, h * 0.5, w * 0.62, h * 0.36);
    cairo_line_to(c, w * 0.67, h * 0.4);
    cairo_curve_to(c, w * 0.55, h * 0.55, w * 0.52, h * 0.75, w * 0.58, h);
    cairo_close_path(c);
  }, trunk, kCastShadow);
  const int n = 9;
  for (int i = 0; i < n; ++i) {
    const double cx = w * (0.2 + 0.6 * rng.Unit()), cy = h * (0.12 + 0.3 * rng.Unit());
    // ry comes from rx and not from h, so the puffs keep their 4:3 proportion however the item is
    // stretched.
    const double rx = w * rng.Uniform(0.14, 0.22), ry = rx * 0.75;
    const Rgb c = it.c[0].Mix(it.c[2], rng.Uniform(0, 0.5));
    // The seed detail + i gives the puffs different edges while keeping them repeatable for the
    // same item.
    p.Solid([&](cairo_t* cr) { path::Puff(cr, cx, cy, rx * 0.8, ry * 0.8, 7, 0.22, uint32_t(it.detail + i)); }, c,
            kThinOutline);
  }
  for (int i = 0; i < 40; ++i) {
    const double cx = w * (0.12 + 0.76 * rng.Unit()), cy = h * (0.06 + 0.42 * rng.Unit());
    p.Flat([&](cairo_t* cr) { path::Star(cr, cx, cy, w * 0.014, w * 0.007, 5); }, it.c[0].Lighter(0.6), 0.9);
  }
}

// Stacks three tiers over a short trunk, painted from the top down, so the tip of a lower tier
// lies over the skirt of the one above.
void DrawPineTree(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.44, h * 0.8, w * 0.12, h * 0.2); }, it.c[1]);
  for (int i = 0; i < 3; ++i) {
    // Tiers are 0.4h tall but step down by only 0.2h, so neighbours overlap by half. They span
    // 0.02h to 0.42h, 0.22h to 0.62h and 0.42h to 0.82h, with half-widths of 0.28w, 0.39w and
    // 0.5w. The last one fills the full width, so another tier at this step would spill over the
    // sides.
    const double top = h * (0.02 + i * 0.2), bot = h * (0.42 + i * 0.2), half = w * (0.28 + i * 0.11);
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, w / 2, top);
      cairo_curve_to(c, w / 2 + half * 0.3, top + (bot - top) * 0.4, w / 2 + half * 0.8, bot - (bot - top) * 0.1, w / 2 + half, bot);
      // The control points lie 8% of the tier height above the corners, which bows the hem upwards
      // and leaves the corners drooping.
      cairo_curve_to(c, w / 2 + half * 0.3, bot - (bot - top) * 0.08, w / 2 - half * 0.3, bot - (bot - top) * 0.08, w / 2 - half, bot);
      cairo_curve_to(c, w / 2 - half * 0.8, bot - (bot - top) * 0.1, w / 2 - half * 0.3, top + (bot - top) * 0.4, w / 2, top);
      cairo_close_path(c);
    }, it.c[0].Darker(0.05 * i), kCastShadow);
  }
}

// One puff makes the bush, and variant 1 scatters six star flowers on it using a seed of their
// own.
void DrawBush(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Puff(c, w / 2, h * 0.55, w * 0.36, h * 0.3, 8, 0.28, it.detail); }, it.c[0],
          kCastShadow);
  if (it.variant == 1) {
    Rng rng(it.detail + 3);
    for (int i = 0; i < 6; ++i) {
      const double a = rng.Uniform(0, 2 * M_PI), rr = rng.Uniform(0.2, 0.7);
      // With rr at most 0.7 the flower centres stay within 0.21w and 0.175h of the middle, well
      // inside the puff's radii of 0.36w and 0.3h, so they do not float beside the leaves.
      const double x = w / 2 + std::cos(a) * w * 0.3 * rr, y = h * 0.55 + std::sin(a) * h * 0.25 * rr;
      p.Solid([&](cairo_t* c) { path::Star(c, x, y, w * 0.06, w * 0.03, 5); }, it.c[1], kNoShade | kThinOutline);
    }
  }
}

// Paints stem and leaf first, then petals, then the centre, so the head hides the stem's upper end
// at cy.
void DrawFlower(Painter& p, const Item& it) {
  // The smaller of half the width and 0.3h limits the head, so it fits sideways and leaves room
  // for the stem. For w = 100 and h = 200 that is 50 * 0.92 = 46, and cy = 48 puts the petal tips
  // 2 units below the top.
  const double w = it.w, h = it.h, cx = w / 2, r = std::min(w / 2, h * 0.3) * 0.92;
  const double cy = r + 2;
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, cx - w * 0.03, cy);
    cairo_curve_to(c, cx - w * 0.03, cy + (h - cy) * 0.5, cx + w * 0.05, h * 0.8, cx, h);
    cairo_line_to(c, cx + w * 0.06, h);
    cairo_curve_to(c, cx + w * 0.1, h * 0.8, cx + w * 0.03, cy + (h - cy) * 0.5, cx + w * 0.03, cy);
    cairo_close_path(c);
  }, it.c[2], kThinOutline);
  p.Solid([&](cairo_t* c) { path::Petal(c, cx + w * 0.02, h * 0.78, h * 0.22, w * 0.12, 0.9); }, it.c[2], kThinOutline);
  const int n = it.variant == 1 ? 5 : 8;
  auto petals = [&](cairo_t* c) {
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      // Round petals reach 0.52r + 0.46r = 0.98r, about as far as the long ones. They start 0.06r
      // from the centre, and the 0.28r disc painted afterwards covers that gap.
      if (it.variant == 1)
        path::Circle(c, cx + std::cos(a) * r * 0.52, cy + std::sin(a) * r * 0.52, r * 0.46);
      else
        path::Petal(c, cx, cy, r, r * 0.36, a);
    }
  };
  p.Solid(petals, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.28); }, it.c[1], kNoShade | kThinOutline);
}

// The stem starts at 0.35h and the cup ends at 0.4h. Painting the cup last hides the join.
void DrawTulip(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, cx = w * 0.5;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, cx - w * 0.04, h * 0.35, w * 0.08, h * 0.65); }, it.c[2], kThinOutline);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, cx, h);
    cairo_curve_to(c, cx + w * 0.35, h * 0.8, cx + w * 0.45, h * 0.6, cx + w * 0.42, h * 0.45);
    cairo_curve_to(c, cx + w * 0.25, h * 0.6, cx + w * 0.1, h * 0.75, cx, h);
    cairo_close_path(c);
  }, it.c[2], kThinOutline);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, cx - w * 0.3, h * 0.05);
    // The rim zigzags between three tips, at 0.05h, 0.02h and 0.05h, and two notches at 0.15h. The
    // curves that follow close the cup underneath.
    cairo_line_to(c, cx - w * 0.12, h * 0.15);
    cairo_line_to(c, cx, h * 0.02);
    cairo_line_to(c, cx + w * 0.12, h * 0.15);
    cairo_line_to(c, cx + w * 0.3, h * 0.05);
    cairo_curve_to(c, cx + w * 0.34, h * 0.3, cx + w * 0.2, h * 0.4, cx, h * 0.4);
    cairo_curve_to(c, cx - w * 0.2, h * 0.4, cx - w * 0.34, h * 0.3, cx - w * 0.3, h * 0.05);
    cairo_close_path(c);
  }, it.c[0], kCastShadow | kGloss);
}

void DrawSunflower(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, r = std::min(w * 0.42, h * 0.3), cx = w * 0.5, cy = r + 2;
  const Rgb stem = it.c[2];
  p.Solid([&](cairo_t* c) {
    // The stem is shaped with fixed offsets instead of fractions of w, so it is 7 units wide at
    // both ends whatever the item's size.
    cairo_move_to(c, cx - 3, cy);
    cairo_curve_to(c, cx + 6, h * 0.5, cx - 6, h * 0.8, cx - 2, h);
    cairo_line_to(c, cx + 5, h);
    cairo_curve_to(c, cx + 1, h * 0.8, cx + 13, h * 0.5, cx + 4, cy);
    cairo_close_path(c);
  }, stem, kThinOutline);
  p.Solid([&](cairo_t* c) { path::Petal(c, cx, h * 0.62, w * 0.45, w * 0.13, 1.1); }, stem, kThinOutline);
  p.Solid([&](cairo_t* c) {
    for (int i = 0; i < 14; ++i) path::Petal(c, cx, cy, r, r * 0.22, 2 * M_PI * i / 14 + 0.1);
  }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, cx + r * 0.06, cy, r * 0.42, r * 0.4); }, it.c[1], kThinOutline);
  Rng rng(it.detail);
  for (int i = 0; i < 10; ++i) {
    // Seeds stay within 0.3r of the disc's centre, inside its radii of 0.42r and 0.4r. The same
    // 0.06r sideways shift as the disc is needed below to keep them centred on it.
    const double a = rng.Uniform(0, 2 * M_PI), rr = rng.Uniform(0, 0.3) * r;
    p.Flat([&](cairo_t* c) { path::Circle(c, cx + r * 0.06 + std::cos(a) * rr, cy + std::sin(a) * rr, 2); }, it.c[1].Darker(0.4));
  }
}

void DrawBlossom(Painter& p, const Item& it) {
  const double cx = it.w / 2, cy = it.h / 2, r = std::min(it.w, it.h) * 0.44;
  p.Solid([&](cairo_t* c) {
    for (int i = 0; i < 5; ++i) {
      // % and * bind equally and run left to right, so this is (detail % 7) * 0.1: a detail of 10
      // turns the flower by 0.3 radians. Only the petals turn, since the dots around the centre
      // use fixed angles.
      const double a = 2 * M_PI * i / 5 + it.detail % 7 * 0.1;
      cairo_save(c);
      cairo_translate(c, cx, cy);
      cairo_rotate(c, a);
      cairo_new_sub_path(c);
      cairo_move_to(c, 0, 0);
      cairo_curve_to(c, -r * 0.55, -r * 0.3, -r * 0.5, -r * 0.95, -r * 0.15, -r);
      cairo_line_to(c, 0, -r * 0.82);
      cairo_line_to(c, r * 0.15, -r);
      cairo_curve_to(c, r * 0.5, -r * 0.95, r * 0.55, -r * 0.3, 0, 0);
      cairo_close_path(c);
      // Undoes the translate and rotate for the next petal but keeps the outline, because the path
      // is not part of the state that cairo saves. The five petals therefore build up into one
      // shape.
      cairo_restore(c);
    }
  }, it.c[0], kCastShadow | kThinOutline);
  p.Flat([&](cairo_t* c) { path::Circle(c, cx, cy, r * 0.22); }, it.c[1]);
  for (int i = 0; i < 5; ++i) {
    const double a = 2 * M_PI * (i + 0.5) / 5;
    p.Flat([&](cairo_t* c) { path::Circle(c, cx + std::cos(a) * r * 0.3, cy + std::sin(a) * r * 0.3, r * 0.06); }, it.c[1].Darker(0.3));
  }
}

// The stem's top at 0.45h is covered by the cap, whose lower edge sags to about 0.56h in the
// middle, so the cap has to be painted second.
void DrawMushroom(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.38, h);
    cairo_curve_to(c, w * 0.36, h * 0.7, w * 0.42, h * 0.5, w * 0.45, h * 0.45);
    cairo_line_to(c, w * 0.62, h * 0.45);
    cairo_curve_to(c, w * 0.6, h * 0.6, w * 0.64, h * 0.8, w * 0.66, h);
    cairo_close_path(c);
  }, {0.97, 0.93, 0.84}, kCastShadow);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.03, h * 0.52);
    cairo_curve_to(c, w * 0.05, h * 0.1, w * 0.4, h * 0.02, w * 0.6, h * 0.04);
    cairo_curve_to(c, w * 0.9, h * 0.08, w * 1.0, h * 0.35, w * 0.97, h * 0.5);
    cairo_curve_to(c, w * 0.7, h * 0.58, w * 0.3, h * 0.58, w * 0.03, h * 0.52);
    cairo_close_path(c);
  }, it.c[0], kCastShadow | kGloss);
  // Entries are centre x as a fraction of w, centre y as a fraction of h, and radius as a fraction
  // of w. Both radii are taken from w, so the spots keep their 1 to 0.8 shape on a tall or flat
  // mushroom.
  const double dots[][3] = {{0.3, 0.3, 0.07}, {0.55, 0.18, 0.06}, {0.75, 0.35, 0.07}, {0.48, 0.42, 0.05}};
  for (auto& d : dots)
    p.Flat([&](cairo_t* c) { path::Ellipse(c, w * d[0], h * d[1], w * d[2], w * d[2] * 0.8); }, {1, 0.98, 0.95});
}

// A closed outline of three curves in fractions of the box, with a thin darker crack painted on
// top and kept clear of the edges.
void DrawRock(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.1, h * 0.85);
    cairo_curve_to(c, w * 0.05, h * 0.5, w * 0.25, h * 0.18, w * 0.45, h * 0.15);
    cairo_curve_to(c, w * 0.7, h * 0.12, w * 0.92, h * 0.45, w * 0.9, h * 0.8);
    cairo_curve_to(c, w * 0.7, h * 0.92, w * 0.3, h * 0.92, w * 0.1, h * 0.85);
    cairo_close_path(c);
  }, it.c[0], kCastShadow);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.35, h * 0.35); cairo_line_to(c, w * 0.45, h * 0.5); cairo_line_to(c, w * 0.42, h * 0.62); },
           it.c[0].Darker(0.35), 2, 0.6);
}

void DrawGrassTuft(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  p.Solid([&](cairo_t* c) {
    for (int i = 0; i < 5; ++i) {
      // Bases are 0.15w apart and tips 0.2w apart, so the tuft fans out. Before the random shift,
      // the first blade goes from 0.2w to 0.1w, the middle one is upright at 0.5w, and the last
      // goes from 0.8w to 0.9w.
      const double bx = w * (0.2 + 0.15 * i), tip = w * (0.1 + 0.2 * i) + rng.Bell() * w * 0.1;
      // Blade 1 alone can reach the full height, the others being cut to 80%. With h = 100 and a
      // draw of 0.5, it is 50 tall where another would be 40.
      const double th = h * rng.Uniform(0.3, 1.0) * (i == 1 ? 1 : 0.8);
      cairo_move_to(c, bx - w * 0.07, h);
      // Only the end point is clamped to the item. The control points keep the raw tip, so a blade
      // pushed past the side still bends that way but ends at the edge. std::clamp needs w to be
      // at least 0 here.
      cairo_curve_to(c, bx - w * 0.05, h - th * 0.5, tip, h - th * 0.8, std::clamp(tip, 0.0, w), h - th + 1);
      cairo_curve_to(c, tip, h - th * 0.6, bx + w * 0.07, h - th * 0.4, bx + w * 0.07, h);
      cairo_close_path(c);
    }
  }, it.c[0], kThinOutline);
}

// Variant 1 is a single flying outline and returns early. Other variants are built up from the
// back: tail, body, head, wing patch, beak, eye and legs.
void DrawBird(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  if (it.variant == 1) {  // a gull in flight
    p.Solid([&](cairo_t* c) {
      cairo_move_to(c, w * 0.02, h * 0.35);
      cairo_curve_to(c, w * 0.2, h * 0.05, w * 0.4, h * 0.1, w * 0.5, h * 0.6);
      cairo_curve_to(c, w * 0.6, h * 0.05, w * 0.8, h * 0.0, w * 0.98, h * 0.25);
      cairo_curve_to(c, w * 0.8, h * 0.2, w * 0.6, h * 0.4, w * 0.52, h * 0.9);
      cairo_curve_to(c, w * 0.42, h * 0.45, w * 0.25, h * 0.3, w * 0.02, h * 0.35);
      cairo_close_path(c);
    }, it.c[0], kThinOutline);
    return;
  }
  // A round songbird perched, facing right.
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.05, h * 0.45);
    cairo_line_to(c, w * 0.28, h * 0.5);
    cairo_line_to(c, w * 0.25, h * 0.7);
    cairo_close_path(c);
  }, it.c[0].Darker(0.2), kThinOutline);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.55, w * 0.3, h * 0.3); }, it.c[0], kCastShadow);
  // The head radius depends on h alone while its centre follows w, so the item's proportions
  // decide how far the head runs under the beak, which starts at 0.86w.
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.7, h * 0.32, h * 0.22); }, it.c[0]);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.55, h * 0.66, w * 0.17, h * 0.14); }, it.c[1], kThinOutline);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.86, h * 0.26, w * 0.99, h * 0.33, w * 0.86, h * 0.4}); }, {0.98, 0.7, 0.2},
          kThinOutline | kNoShade);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.76, h * 0.28, h * 0.05); }, {0.1, 0.08, 0.12});
  // Two separate move and line pairs in one path give both legs in a single stroke. They start at
  // about the body's lower edge so that they look attached.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.45, h * 0.84); cairo_line_to(c, w * 0.42, h * 0.98); cairo_move_to(c, w * 0.58, h * 0.84); cairo_line_to(c, w * 0.57, h * 0.98); },
           {0.45, 0.3, 0.2}, 2);
}

void DrawButterfly(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, cx = w / 2;
  // Runs for s = -1 and s = 1 and uses s as the sign of the sideways offset, which mirrors the
  // wings exactly.
  for (int s = -1; s <= 1; s += 2) {
    p.Solid([&](cairo_t* c) { path::Ellipse(c, cx + s * w * 0.25, h * 0.32, w * 0.23, h * 0.26); }, it.c[0], kThinOutline);
    p.Solid([&](cairo_t* c) { path::Ellipse(c, cx + s * w * 0.2, h * 0.7, w * 0.17, h * 0.2); }, it.c[0].Mix(it.c[1], 0.4), kThinOutline);
    p.Flat([&](cairo_t* c) { path::Circle(c, cx + s * w * 0.28, h * 0.3, w * 0.08); }, it.c[1]);
  }
  // Painted last to close the middle. The wings stop 0.02w and 0.03w short of the centre line, and
  // the body's 0.04w radius covers both gaps.
  p.Solid([&](cairo_t* c) { path::Ellipse(c, cx, h * 0.5, w * 0.04, h * 0.36); }, {0.2, 0.15, 0.2}, kNoShade);
}

void DrawCat(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb fur = it.c[0];
  // tail curling to the right
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.6, h * 0.92); cairo_curve_to(c, w * 0.95, h * 0.95, w * 0.98, h * 0.6, w * 0.85, h * 0.5); },
           p.Anime() ? p.InkFor(fur) : fur.Darker(0.2), w * 0.13);
  // Repeats the curve of the stroke above, so the two must be changed together. In anime mode it
  // is 5 units narrower, leaving 2.5 units of ink on each side: for w = 200, a 21-unit tail on a
  // 26-unit line. This needs w above about 39, or no width is left for the fur.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.6, h * 0.92); cairo_curve_to(c, w * 0.95, h * 0.95, w * 0.98, h * 0.6, w * 0.85, h * 0.5); },
           fur, w * 0.13 - (p.Anime() ? 5 : 0));
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.2, h * 0.98);
    cairo_curve_to(c, w * 0.12, h * 0.7, w * 0.25, h * 0.45, w * 0.42, h * 0.42);
    cairo_curve_to(c, w * 0.62, h * 0.45, w * 0.75, h * 0.7, w * 0.68, h * 0.98);
    cairo_close_path(c);
  }, fur, kCastShadow);
  // Head and ears go into one shape so that they share one outline. The lower corners of the ears
  // lie inside the head ellipse, which leaves no gap at the join.
  p.Solid([&](cairo_t* c) {
    path::Ellipse(c, w * 0.42, h * 0.3, w * 0.25, h * 0.2);
    path::Polygon(c, {w * 0.2, h * 0.22, w * 0.22, h * 0.02, w * 0.36, h * 0.14});
    path::Polygon(c, {w * 0.48, h * 0.14, w * 0.62, h * 0.02, w * 0.64, h * 0.22});
  }, fur);
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.42, h * 0.8, w * 0.12, h * 0.15); }, it.c[1], 0.9);
  for (int s = -1; s <= 1; s += 2) {
    p.Flat([&](cairo_t* c) { path::Ellipse(c, w * (0.42 + s * 0.1), h * 0.29, w * 0.045, h * 0.05); }, {0.15, 0.35, 0.2});
    // The pupil has the iris's centre but a third of its width, giving an upright slit, and must
    // be painted after it.
    p.Flat([&](cairo_t* c) { path::Ellipse(c, w * (0.42 + s * 0.1), h * 0.29, w * 0.015, h * 0.04); }, {0.05, 0.05, 0.05});
  }
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.4, h * 0.35, w * 0.44, h * 0.35, w * 0.42, h * 0.375}); }, {0.9, 0.5, 0.55});
}

// Faces left, painted from the back: tail, body, head, muzzle, ear, nose, eye and collar.
void DrawDog(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb fur = it.c[0];
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.78, h * 0.8); cairo_curve_to(c, w * 0.92, h * 0.7, w * 0.95, h * 0.55, w * 0.9, h * 0.45); },
           fur.Darker(0.1), w * 0.08);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.2, h * 0.98);
    cairo_curve_to(c, w * 0.15, h * 0.65, w * 0.3, h * 0.5, w * 0.5, h * 0.5);
    cairo_curve_to(c, w * 0.75, h * 0.5, w * 0.85, h * 0.7, w * 0.8, h * 0.98);
    cairo_close_path(c);
  }, fur, kCastShadow);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.36, h * 0.33, w * 0.24, h * 0.22); }, fur);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.2, h * 0.38, w * 0.14, h * 0.09); }, fur.Lighter(0.2), kThinOutline);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.3, w * 0.08, h * 0.18); }, it.c[1], kThinOutline);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.08, h * 0.36, w * 0.045); }, {0.1, 0.08, 0.08});
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.3, h * 0.27, w * 0.035); }, {0.1, 0.08, 0.08});
  // Comes after head and body because it lies across their join: the head ends at 0.55h, and the
  // collar runs from 0.52h to 0.58h.
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.3, h * 0.52, w * 0.3, h * 0.06, 3); }, {0.85, 0.15, 0.2}, kThinOutline | kNoShade);
}

// The tail is painted first and its point at 0.22w reaches under the body, which begins at 0.19w,
// so the two join without a gap. The eye at 0.75w makes the fish face right.
void DrawFish(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.22, h * 0.5, w * 0.05, h * 0.22, w * 0.08, h * 0.5, w * 0.05, h * 0.78}); }, it.c[1], kThinOutline);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.55, h * 0.5, w * 0.36, h * 0.28); }, it.c[0], kGloss);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.75, h * 0.44, h * 0.07); }, {0.08, 0.08, 0.1});
}

void DrawShell(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.4, h * 0.85);
    cairo_curve_to(c, w * 0.05, h * 0.6, w * 0.1, h * 0.15, w * 0.45, h * 0.12);
    cairo_curve_to(c, w * 0.85, h * 0.1, w * 0.95, h * 0.55, w * 0.6, h * 0.85);
    cairo_close_path(c);
  }, it.c[0], kCastShadow);
  // Four ribs fan out from one point near the base to x = 0.22w, 0.38w, 0.54w and 0.7w. The
  // bracketed test counts as 1 for the two middle ribs, lifting their ends from 0.3h to 0.2h to
  // follow the domed top.
  for (int i = 0; i < 4; ++i)
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.82); cairo_line_to(c, w * (0.22 + i * 0.16), h * (0.3 - (i == 1 || i == 2) * 0.1)); },
             it.c[0].Darker(0.3), 1.6, 0.8);
}

void DrawBalloon(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.5, h * 0.62); cairo_curve_to(c, w * 0.7, h * 0.75, w * 0.3, h * 0.85, w * 0.55, h * 0.99); },
           {0.3, 0.3, 0.35}, 1.5);
  p.Solid([&](cairo_t* c) {
    cairo_move_to(c, w * 0.5, h * 0.6);
    // The control points lie at or near the sides of the box, but the curve only bends towards
    // them, so the balloon itself spans roughly 0.14w to 0.86w.
    cairo_curve_to(c, w * 0.0, h * 0.45, w * 0.05, h * 0.02, w * 0.5, h * 0.02);
    cairo_curve_to(c, w * 0.95, h * 0.02, w * 1.0, h * 0.45, w * 0.5, h * 0.6);
    cairo_close_path(c);
  }, it.c[0], kGloss);
  // The knot runs from 0.58h to 0.64h, covering both the balloon's lower tip at 0.6h and the start
  // of the string at 0.62h. It has to come after both.
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.44, h * 0.64, w * 0.5, h * 0.58, w * 0.56, h * 0.64}); }, it.c[0], kThinOutline);
}

void DrawKite(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.45, h * 0.55); cairo_curve_to(c, w * 0.7, h * 0.7, w * 0.3, h * 0.8, w * 0.75, h * 0.97); },
           {0.35, 0.3, 0.3}, 1.5);
  // Three triangular bows along the string, each 0.04w to the right of and 0.09h below the one
  // before. The face is painted after them and covers the string's upper end.
  for (int i = 0; i < 3; ++i)
    p.Solid([&](cairo_t* c) { path::Polygon(c, {w * (0.56 + i * 0.04), h * (0.7 + i * 0.09), w * (0.64 + i * 0.04), h * (0.66 + i * 0.09), w * (0.62 + i * 0.04), h * (0.75 + i * 0.09)}); },
            it.c[1], kThinOutline | kNoShade);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.45, h * 0.02, w * 0.85, h * 0.22, w * 0.45, h * 0.55, w * 0.08, h * 0.22}); }, it.c[0]);
  // Recolours the upper right quarter of the face. Its corners repeat the face's top and right
  // corners and the point where the spars cross, so moving one means moving the others.
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.45, h * 0.02, w * 0.85, h * 0.22, w * 0.45, h * 0.22}); }, it.c[1], 0.9);
  // The spars stop 0.02 short of the face's corners, for example 0.04h against 0.02h at the top,
  // so the line ends do not poke out past the edge.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.45, h * 0.04); cairo_line_to(c, w * 0.45, h * 0.53); cairo_move_to(c, w * 0.1, h * 0.22); cairo_line_to(c, w * 0.83, h * 0.22); },
           p.InkFor(it.c[0]), 1.5);
}

}  // namespace levelgen
