// Backdrops: skies, land, sea, walls and floors. They fill their boxes and never carry a difference.
#include <algorithm>

#include "item_draw.h"

namespace levelgen {

// Paints the sky as one vertical gradient from c[0] at the top to c[1] at the bottom, then lays
// the extras over it. Variant 1 adds a glow in c[2], and variant 2 leaves out the streaks of the
// anime style.
void DrawSky(Painter& p, const Item& it) {
  cairo_t* cr = p.Cr();
  const double w = it.w, h = it.h;
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, it.c[0].r, it.c[0].g, it.c[0].b);
  const Rgb mid = it.c[0].Mix(it.c[1], 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0.55, mid.r, mid.g, mid.b);
  cairo_pattern_add_color_stop_rgb(g, 1, it.c[1].r, it.c[1].g, it.c[1].b);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  // cairo_set_source took its own reference, so ours is dropped here; without this each sky would
  // leak a pattern.
  cairo_pattern_destroy(g);
  if (it.variant == 1) {
    // Evening glow low on the horizon.
    cairo_pattern_t* r = cairo_pattern_create_radial(w * 0.5, h * 1.05, 0, w * 0.5, h * 1.05, w * 0.7);
    // The centre lies a little below the box and the glow fades out at 0.7w from it. With w = 1000
    // and h = 600 the centre is at y = 630 and the radius 700, so the middle of the top edge still
    // gets 0.85 * (1 - 630/700), about 0.085.
    cairo_pattern_add_color_stop_rgba(r, 0, it.c[2].r, it.c[2].g, it.c[2].b, 0.85);
    cairo_pattern_add_color_stop_rgba(r, 1, it.c[2].r, it.c[2].g, it.c[2].b, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, r);
    cairo_fill(cr);
    cairo_pattern_destroy(r);
  }
  if (p.Anime() && it.variant != 2) {
    // Faint painted streaks of light, the anime sky's signature.
    Rng rng(it.detail);
    for (int i = 0; i < 3; ++i) {
      // A streak can start at -0.1w and end as far out as 1.2w, so some run past the sides instead
      // of all ending inside the picture.
      const double y = rng.Uniform(0.12, 0.6) * h, x = rng.Uniform(-0.1, 0.7) * w, len = rng.Uniform(0.3, 0.5) * w;
      p.Flat([&](cairo_t* c) { path::Ellipse(c, x + len / 2, y, len / 2, h * 0.012); }, {1, 1, 1}, 0.12);
    }
  }
}

// Scatters 60 stars plus 40 per variant step. The position, size and opacity of a star are drawn
// before the visibility test, so skipping one does not change the stars after it.
void DrawStarField(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const int n = 60 + it.variant * 40;
  const Visible view(p.Cr());
  for (int i = 0; i < n; ++i) {
    // The power crowds the stars towards the top: a draw of 0.5 lands at about 0.38h instead of
    // half way down.
    const double x = rng.Uniform(0, it.w), y = it.h * std::pow(rng.Unit(), 1.4);
    const double r = rng.Uniform(0.8, 2.2);
    // Stars fade towards the horizon, down to 40% of their drawn opacity at the bottom edge.
    const double a = rng.Uniform(0.4, 1.0) * (1 - y / it.h * 0.6);
    // The margin of 3r has to cover the larger of the two shapes below, the sparkle with its 2.6r
    // reach. Raise it if that shape grows, or sparkles get cut at the edge of the view.
    if (!view.Sees(x - r * 3, y - r * 3, x + r * 3, y + r * 3)) continue;
    // With radii from 0.8 to 2.2, roughly one star in five passes this limit and becomes a
    // four-pointed sparkle.
    if (r > 1.9)
      p.Flat([&](cairo_t* c) { path::Star(c, x, y, r * 2.6, r * 0.7, 4); }, it.c[0], a);
    else
      p.Flat([&](cairo_t* c) { path::Circle(c, x, y, r); }, it.c[0], a);
  }
}

// Sets mountains from left to right, each painted over part of the one before. The first starts
// left of the box, so the range does not begin with a foot at the edge.
void DrawMountains(Painter& p, const Item& it) {
  cairo_t* cr = p.Cr();
  Rng rng(it.detail);
  const double w = it.w, h = it.h;
  const int peaks = 2 + it.variant % 3;
  double x = -rng.Uniform(0.05, 0.2) * w;
  // Snow appears only when c[2] is close to white: three channels of 0.9 add up to 2.7 and pass,
  // three of 0.8 give 2.4 and do not.
  const bool snow = it.c[2].r + it.c[2].g + it.c[2].b > 2.5;
  // One mountain more than the peak count is allowed, because they overlap and the first begins
  // outside; the loop stops early once the right edge is reached.
  for (int i = 0; i < peaks + 1 && x < w; ++i) {
    const double pw = rng.Uniform(0.45, 0.8) * w / peaks * 1.6;
    const double ph = rng.Uniform(0.55, 1.0) * h;
    const double px = x + pw * rng.Uniform(0.42, 0.58), py = h - ph;
    const Rgb base = it.c[0].Mix(it.c[1], rng.Uniform(0, 0.5));
    // Two curves meet in the summit at (px, py). The outline serves twice, as the fill and as the
    // clip, and it reads x by reference, so x must not move on until both are done.
    auto shape = [&](cairo_t* c) {
      cairo_move_to(c, x, h);
      cairo_curve_to(c, x + (px - x) * 0.5, h - ph * 0.45, px - pw * 0.08, py + ph * 0.06, px, py);
      cairo_curve_to(c, px + pw * 0.08, py + ph * 0.06, px + (x + pw - px) * 0.5, h - ph * 0.45, x + pw, h);
      cairo_close_path(c);
    };
    p.Flat(shape, base);
    // The shade and the snow are rough polygons that overshoot the outline, and the clip trims
    // them to the mountain. The save and restore pair is needed because a cairo clip can only
    // shrink; without it the next mountain would be cut to this one.
    cairo_save(cr);
    shape(cr);
    cairo_clip(cr);
    // The flank away from the light, and snow on the top.
    p.Flat([&](cairo_t* c) { path::Polygon(c, {px, py - 2, x + pw + 10, h, px + pw * 0.06, h}); }, p.ShadowFor(base), 0.85);
    if (snow)
      p.Flat([&](cairo_t* c) {
        // The first six points form the ragged lower edge of the snow, 0.2 to 0.34 of the height
        // below the summit. The last two close it above the peak, where the clip cuts it off.
        path::Polygon(c, {px - pw * 0.3, py + ph * 0.2, px - pw * 0.16, py + ph * 0.3, px - pw * 0.06, py + ph * 0.22, px + pw * 0.02, py + ph * 0.34,
                          px + pw * 0.12, py + ph * 0.24, px + pw * 0.3, py + ph * 0.3, px + pw * 0.3, py - 5, px - pw * 0.3, py - 5});
      }, it.c[2], 0.95);
    cairo_restore(cr);
    // The step is 45 to 80% of this mountain's width, so the next one always covers some of its
    // right foot.
    x += pw * rng.Uniform(0.45, 0.8);
  }
}

// Fills the land below a crest line with a gradient. The crest is sampled at 65 points, and the
// fill and the ink line use the same ones, so the line sits exactly on the edge.
void DrawHills(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const double w = it.w, h = it.h;
  const double a1 = rng.Uniform(0.15, 0.35) * h, f1 = rng.Uniform(1.0, 2.2), ph1 = rng.Uniform(0, 6.3);
  const double a2 = rng.Uniform(0.05, 0.15) * h, f2 = rng.Uniform(2.5, 4.5), ph2 = rng.Uniform(0, 6.3);
  auto top = [&](double x) {
    // Variant 1 takes its crest from HillSlope, which works in shares of the width and height, in
    // place of the random waves.
    if (it.variant == 1) return HillSlope(x / w) * h;
    // A broad wave plus a finer ripple, measured down from the top of the box. With a1 = 0.15h and
    // a2 = 0.15h the sum can fall to -0.12h, which is why callers clamp it at 0; the lowest dip
    // possible is 0.78h.
    return a1 + a1 * std::sin(x / w * M_PI * f1 + ph1) * 0.8 + a2 * std::sin(x / w * M_PI * f2 + ph2);
  };
  auto shape = [&](cairo_t* c, double dy) {
    cairo_move_to(c, 0, h);
    for (int i = 0; i <= 64; ++i) {
      const double x = w * i / 64;
      cairo_line_to(c, x, std::max(0.0, top(x) + dy));
    }
    cairo_line_to(c, w, h);
    cairo_close_path(c);
  };
  p.Gradient([&](cairo_t* c) { shape(c, 0); }, it.c[0], it.c[1]);
  if (p.Anime()) {
    // A lit rim along the crest, cel style.
    p.Flat([&](cairo_t* c) {
      shape(c, 0);
      cairo_new_sub_path(c);
      cairo_move_to(c, 0, h);
      for (int i = 64; i >= 0; --i) {
        const double x = w * i / 64;
        cairo_line_to(c, x, std::max(0.0, top(x) + h * 0.05));
      }
      cairo_close_path(c);
      cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    }, it.c[0].Lighter(0.25), 0.9);
    // The even-odd rule set in the callback must not linger on the context, or later fills with
    // overlapping outlines would come out with holes. Winding is cairo's default.
    cairo_set_fill_rule(p.Cr(), CAIRO_FILL_RULE_WINDING);
    // An open path along the crest, so no ink runs down the sides or along the bottom of the box.
    p.Stroke([&](cairo_t* c) {
      for (int i = 0; i <= 64; ++i) {
        const double x = w * i / 64;
        if (i == 0) cairo_move_to(c, x, std::max(0.0, top(x)));
        else cairo_line_to(c, x, std::max(0.0, top(x)));
      }
    }, p.InkFor(it.c[0]), 2.4, 0.7);
  }
}

// The ceiling along the top of a room seen from a little below: in shade towards the viewer,
// a cornice where it meets the back wall, plain or crossed by beams (variant 1).
void DrawCeiling(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0].Darker(0.14), it.c[0]);
  // Beams stand 160 apart from x = 40 and narrow from 44 wide at the top to 18 at the back wall,
  // which gives the depth. They come before the cornice, which covers their far ends.
  if (it.variant == 1)
    for (double x = 40; x < w; x += 160)
      p.Flat([&](cairo_t* c) { path::Polygon(c, {x - 22, 0, x + 22, 0, x + 9, h, x - 9, h}); }, it.c[1], 0.9);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h - 9, w, 9); }, it.c[0].Lighter(0.2));
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h - 2, w, 2); }, it.c[0].Darker(0.25));
}

// Lays a gradient for the water, the sun's path in c[2] for variant 1, and then 40 pale wavelets
// on top.
void DrawSea(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const double w = it.w, h = it.h;
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0], it.c[1]);
  if (it.variant == 1) {  // the sun's path on the water
    for (int i = 0; i < 14; ++i) {
      // The strips widen as they come nearer, from about 0.05w at y = 0.05h to about 0.21w at
      // 0.895h, before the random factor.
      const double y = h * (0.05 + i * 0.065), lw = w * (0.05 + i * 0.012) * rng.Uniform(0.6, 1.2);
      // The sideways shift is drawn inside the callback and these strips are not tested for
      // visibility; skipping one would shift the random sequence for the wavelets below.
      p.Flat([&](cairo_t* c) { path::RoundRect(c, w * 0.5 - lw / 2 + rng.Bell() * w * 0.02, y, lw, h * 0.018, h * 0.009); },
             it.c[2], 0.75);
    }
  }
  const Visible view(p.Cr());
  for (int i = 0; i < 40; ++i) {
    const double y = h * std::pow(rng.Unit(), 0.8), x = rng.Uniform(0, w);
    // Wavelets grow towards the viewer: around 10 long and 2 high at the horizon, around 70 long
    // and 5 high at the bottom. The visibility test below allows for that full height of 5.
    const double lw = (10 + 60 * y / h) * rng.Uniform(0.6, 1.4);
    if (!view.Sees(x, y, x + lw, y + 5)) continue;
    p.Flat([&](cairo_t* c) { path::RoundRect(c, x, y, lw, 2 + 3 * y / h, 2); }, {1, 1, 1}, 0.35);
  }
}

namespace {

// A lane or footpath (variant 10 and up) running away from the viewer to the horizon.
void DrawLane(Painter& p, const Item& it) {
  // DrawGround seeds its own generator with the plain detail value; the changed seed gives the
  // lane a separate sequence, so its course does not follow the numbers that placed the patches.
  Rng rng(it.detail ^ 0x1A4Eu);
  const double w = it.w, h = it.h;
  const double vx = rng.Uniform(0.2, 0.8) * w, top = rng.Uniform(8, 24);
  // The near end is kept between 0.1w and 0.9w. With w = 1000, a far end at 800 and a shift of
  // +550 would give 1350, which becomes 900.
  const double bx = std::clamp(vx + rng.Uniform(-0.55, 0.55) * w, 0.1 * w, 0.9 * w), bottom = rng.Uniform(0.3, 0.55) * w;
  const double bend = rng.Uniform(-0.25, 0.25) * w;
  const auto lane = [&](cairo_t* c) {
    cairo_move_to(c, vx - top / 2, 0);
    cairo_line_to(c, vx + top / 2, 0);
    // Both edges take the same bend, in full at 0.45h and at 0.3 of it near the viewer, so the
    // lane curves as one. It ends 2 units below the box, which keeps the stroke across its near
    // end out of sight.
    cairo_curve_to(c, vx + top / 2 + bend, h * 0.45, bx + bottom / 2 + bend * 0.3, h * 0.8, bx + bottom / 2, h + 2);
    cairo_line_to(c, bx - bottom / 2, h + 2);
    cairo_curve_to(c, bx - bottom / 2 + bend * 0.3, h * 0.8, vx - top / 2 + bend, h * 0.45, vx - top / 2, 0);
    cairo_close_path(c);
  };
  p.Gradient(lane, it.c[2].Mix(it.c[0], 0.25), it.c[2]);
  p.Stroke(lane, it.c[2].Darker(0.2), p.Anime() ? 2.4 : 1.2, 0.6);
}

}  // namespace

void DrawGround(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const double w = it.w, h = it.h;
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0], it.c[1]);
  // The tens of the variant ask for a lane and the units give the kind of ground: 11 is sand with
  // a lane. The copy has a variant below 10, so the call goes one level deep, and the lane must
  // come after it or the ground would cover it.
  if (it.variant >= 10) {
    Item plain = it;
    plain.variant %= 10;
    DrawGround(p, plain);
    DrawLane(p, it);
    return;
  }
  if (it.variant == 1) {  // sandy: ripples
    for (int i = 0; i < 30; ++i) {
      const double x = rng.Uniform(0, w), y = rng.Uniform(0.05, 1) * h;
      p.Stroke([&](cairo_t* c) { cairo_move_to(c, x, y); cairo_curve_to(c, x + 15, y - 4, x + 30, y - 4, x + 45, y); },
               it.c[1].Darker(0.08), 2, 0.5);
    }
    return;
  }
  // Patches of lighter and darker grass.
  for (int i = 0; i < 18; ++i) {
    const double x = rng.Uniform(-0.1, 1.0) * w, y = rng.Uniform(0.0, 1.0) * h;
    // Patches are flattened to 0.18 of their width, as they lie on ground seen at a low angle.
    const double rw = rng.Uniform(0.06, 0.18) * w, rh = rw * 0.18;
    p.Flat([&](cairo_t* c) { path::Ellipse(c, x, y, rw, rh); },
           i % 2 ? it.c[0].Lighter(0.12) : it.c[1].Darker(0.06), p.Anime() ? 0.9 : 0.35);
  }
  if (!p.Anime()) {
    const Visible view(p.Cr());
    for (int i = 0; i < 260; ++i) {
      // Blades are 4 long at the horizon and 14 at the bottom edge.
      const double x = rng.Uniform(0, w), y = rng.Uniform(0.02, 1) * h, l = 4 + 10 * y / h;
      // The lean is otherwise drawn inside the stroke's callback, so a skipped blade has to use up
      // that number itself; if it did not, the blades after it would move whenever the view
      // changed.
      if (!view.Sees(x - 4, y - l, x + 4, y)) {
        rng.Bell();  // the stroke's lean, drawn or not
        continue;
      }
      p.Stroke([&](cairo_t* c) { cairo_move_to(c, x, y); cairo_line_to(c, x + rng.Bell() * 3, y - l); },
               it.c[1].Darker(0.15), 1.3, 0.35);
    }
  }
}

// Stacks bands from the top: pavement to 0.32h, kerb to 0.37h, then the roadway. With h = 200 the
// kerb runs from 64 to 74 and the dashes are centred on y = 142. Nothing here is random, so detail
// has no effect.
void DrawRoad(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const double walk = h * 0.32;
  // Pavement with slabs.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, walk); }, it.c[1]);
  for (double x = 0; x < w; x += 80)
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, x, 0); cairo_line_to(c, x - 14, walk); }, it.c[1].Darker(0.15), 1.5, 0.6);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, 0, walk * 0.5); cairo_line_to(c, w, walk * 0.5); }, it.c[1].Darker(0.15), 1.5, 0.6);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, walk, w, h * 0.05); }, it.c[1].Darker(0.25));
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, walk + h * 0.05, w, h - walk); }, it.c[0], it.c[0].Darker(0.15));
  const double mid = walk + h * 0.05 + (h - walk) * 0.5;
  for (double x = 20; x < w; x += 150)
    p.Flat([&](cairo_t* c) { path::RoundRect(c, x, mid - 4, 80, 8, 3); }, {0.95, 0.93, 0.85});
}

// Paints a plain wall and then the pattern picked by the variant; a value outside 1 to 4 leaves it
// plain.
void DrawWall(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const double w = it.w, h = it.h;
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0].Lighter(0.06), it.c[0].Darker(0.06));
  switch (it.variant) {
    case 1:  // stripes
      for (double x = 0; x < w; x += 64)
        p.Flat([&](cairo_t* c) { cairo_rectangle(c, x, 0, 22, h); }, it.c[1], 0.35);
      break;
    case 2:  // small motif
      for (double y = 30; y < h; y += 70)
        for (double x = (int(y / 70) % 2) * 40 + 20; x < w; x += 80)
          p.Flat([&](cairo_t* c) { path::Star(c, x, y, 7, 3, 4); }, it.c[1], 0.45);
      break;
    case 3: {  // wainscoting
      const double y0 = h * 0.62;
      p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, y0, w, h - y0); }, it.c[1]);
      p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, y0 - 6, w, 10); }, it.c[1].Lighter(0.3));
      // Only panels that fit whole are drawn: w = 800 gives five, the last from 620 to 740. Their
      // height is 0.38h - 52, so the wall must be taller than about 137 for them to have any.
      for (double x = 20; x + 120 < w; x += 150)
        p.Stroke([&](cairo_t* c) { path::RoundRect(c, x, y0 + 26, 120, h - y0 - 52, 4); }, it.c[1].Darker(0.18), 2);
      break;
    }
    case 4: {  // bricks
      const Visible view(p.Cr());
      for (double y = 0, row = 0; y < h; y += 34, ++row)
        for (double x = (int(row) % 2) * -40; x < w; x += 80) {
          const Rgb c0 = it.c[0].Mix(it.c[1], rng.Uniform(0, 0.4));
          // Tested after the colour is drawn, so each brick keeps its shade whichever part of the
          // wall is in view.
          if (!view.Sees(x, y, x + 80, y + 34)) continue;
          p.Flat([&](cairo_t* c) { path::RoundRect(c, x + 2, y + 2, 76, 30, 2); }, c0);
        }
      break;
    }
    default:
      break;
  }
}

// A side wall seen at an angle (the outline in SideWallShape): its near edge is the box's left
// side, its far edge, where it meets the back wall, the right side.
void DrawSideWall(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const SideWallShape shape = SideWallShape::Decode(it.variant);
  // The far edge stays at least 1 unit tall, even if the decoded bottom lies at or above the top.
  const double top = h * shape.top, far = std::max(top + 1, h * shape.bottom);
  p.Gradient([&](cairo_t* c) { path::Polygon(c, {0, 0, w, top, w, far, 0, h}); }, it.c[0].Lighter(0.04), it.c[0].Darker(0.08));
  if (shape.window) {
    // The window's top and sill run towards the back wall like the ceiling and floor lines do.
    const double x0 = w * 0.2, x1 = w * 0.78;
    // Gives the y that lies a given share of the way down the wall at x, between its slanting top
    // and bottom lines. With w = 100, h = 400, top = 80 and far = 320, the wall at x = 50 runs
    // from 40 to 360, so a share of 0.5 is 200.
    const auto at = [&](double x, double share) {
      const double t = top * x / w, b = h + (far - h) * x / w;
      return t + (b - t) * share;
    };
    const double t0 = at(x0, 0.12), b0 = at(x0, 0.68), t1 = at(x1, 0.14), b1 = at(x1, 0.66);
    p.Flat([&](cairo_t* c) { path::Polygon(c, {x0 - 10, t0 - 10, x1 + 8, t1 - 8, x1 + 8, b1 + 8, x0 - 10, b0 + 12}); }, Rgb::Hex(0xf7f4ee));
    p.Gradient([&](cairo_t* c) { path::Polygon(c, {x0, t0, x1, t1, x1, b1, x0, b0}); }, it.c[2], it.c[2].Lighter(0.25));
    const double xm = (x0 + x1) / 2;
    // The shares 0.13 and 0.67 are the averages of those at the two sides, so the bar meets the
    // slanting top and sill; 0.4 for the crossbar is the middle at both ends.
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, xm, at(xm, 0.13)); cairo_line_to(c, xm, at(xm, 0.67)); }, Rgb::Hex(0xf7f4ee), 7);
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, x0, at(x0, 0.4)); cairo_line_to(c, x1, at(x1, 0.4)); }, Rgb::Hex(0xf7f4ee), 6);
  }
  // Skirting board along the bottom edge, and the corner where the walls meet.
  const double sk = std::min(18.0, h * 0.03);
  p.Flat([&](cairo_t* c) { path::Polygon(c, {0, h - sk * 1.6, w, far - sk, w, far, 0, h}); }, it.c[1]);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w - 3, top, 3, far - top); }, it.c[1], 0.6);
}

// A tall piece of the back wall, down to the floor. Variant 0: an open door into the next room,
// its frame c[1] around the next room's wall c[0] and floor c[2]. 1: a bookcase (wood c[1],
// shadowed inside c[0]) filled with books. 2: a glass door onto the garden (sky c[0], frame c[1],
// foliage c[2]).
void DrawDoorway(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const double w = it.w, h = it.h, f = std::min(w, h) * 0.07;
  const double x0 = f, x1 = w - f, y0 = f;
  // The whole box gets the frame colour first. What is painted afterwards stays inside the inset
  // f, and whatever it leaves bare reads as frame or shelf board.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[1]);
  if (it.variant == 1) {
    // About one shelf per 130 units, and never fewer than three: h = 600 gives four.
    const int rows = std::max(3, int(h / 130));
    const double rh = (h - 2 * f) / rows;
    for (int r = 0; r < rows; ++r) {
      // Each compartment stops 0.6f short of the next, and that strip of wood is the shelf.
      const double top = y0 + r * rh, bottom = top + rh - f * 0.6;
      p.Gradient([&](cairo_t* c) { cairo_rectangle(c, x0, top, x1 - x0, bottom - top); }, it.c[0].Darker(0.2), it.c[0]);
      const Visible view(p.Cr());
      for (double bx = x0 + 4; bx < x1 - 10;) {
        const double bw = rng.Uniform(10, 22), bh = (bottom - top) * rng.Uniform(0.55, 0.9);
        const Rgb spine = Rgb::Hsl(rng.Uniform(0, 360), rng.Uniform(0.3, 0.6), rng.Uniform(0.35, 0.65));
        if (rng.Chance(0.12)) {
          bx += bw * 2;  // a gap on the shelf
          continue;
        }
        // The last book is trimmed to end 4 units before the side. The loop condition leaves more
        // than 6 units here, so the width cannot reach zero.
        const double ww = std::min(bw, x1 - 4 - bx);
        if (view.Sees(bx, bottom - bh, bx + ww, bottom)) p.Flat([&](cairo_t* c) { cairo_rectangle(c, bx, bottom - bh, ww, bh); }, spine);
        bx += bw + 1.5;
      }
    }
    return;
  }
  if (it.variant == 2) {
    p.Gradient([&](cairo_t* c) { cairo_rectangle(c, x0, y0, x1 - x0, h - 2 * y0); }, it.c[0], it.c[0].Lighter(0.3));
    p.Flat([&](cairo_t* c) { path::Polygon(c, {x0, h * 0.7, x0 + (x1 - x0) * 0.4, h * 0.62, x1, h * 0.68, x1, h - y0, x0, h - y0}); }, it.c[2]);
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, w / 2, y0); cairo_line_to(c, w / 2, h - y0); }, it.c[1], f * 0.8);
    // Gives two crossbars, at 0.33h and 0.66h; the next would fall at 0.99h, past the limit.
    for (double yy = h * 0.33; yy < h * 0.9; yy += h * 0.33)
      p.Stroke([&](cairo_t* c) { cairo_move_to(c, x0, yy); cairo_line_to(c, x1, yy); }, it.c[1], f * 0.5);
    p.Flat([&](cairo_t* c) { path::Polygon(c, {x0 + 8, y0 + 8, x0 + (x1 - x0) * 0.3, y0 + 8, x0 + 8, y0 + h * 0.3}); }, {1, 1, 1}, 0.3);
    return;
  }
  const double fl = h * 0.8;
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, x0, y0, x1 - x0, fl - y0); }, it.c[0].Darker(0.1), it.c[0]);
  // The floor runs down to the bottom of the box and covers the frame there, so the doorway has no
  // sill.
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, x0, fl, x1 - x0, h - fl); }, it.c[2].Darker(0.15), it.c[2]);
  // Light from this room falling through the door onto the next room's floor.
  p.Flat([&](cairo_t* c) { path::Polygon(c, {x0 + (x1 - x0) * 0.2, fl, x1, fl, x1, h, x0 + (x1 - x0) * 0.05, h}); }, {1, 1, 1}, 0.1);
  const double lw = (x1 - x0) * 0.28;
  // The open door leaf, hinged on the left. Its free edge is 0.05h shorter at both top and bottom,
  // which makes it look swung into the next room.
  p.Gradient([&](cairo_t* c) { path::Polygon(c, {x0, y0, x0 + lw, y0 + h * 0.05, x0 + lw, h - h * 0.05, x0, h}); }, it.c[1].Lighter(0.12), it.c[1].Darker(0.05));
  p.Flat([&](cairo_t* c) { path::Circle(c, x0 + lw * 0.75, h * 0.55, std::max(3.0, f * 0.5)); }, Rgb::Hex(0xd8b060));
}

void DrawFloor(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const double w = it.w, h = it.h;
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[0].Darker(0.1), it.c[0].Lighter(0.05));
  // Planks converge towards a vanishing point above the floor.
  const double vx = w * 0.5, vy = -h * 2.2;
  const int planks = 16;
  for (int i = -planks; i <= planks * 2; ++i) {
    // Plank lines are spaced along the bottom edge, 0.075w apart with i = 8 in the middle. They
    // run far beyond both sides because they draw together towards the top: there they keep
    // 2.2/3.2, about 0.69, of their distance from the centre.
    const double bx = w * 0.5 + (i - planks / 2.0) * w / planks * 1.2;
    const double t = (0 - vy) / (h - vy);
    const double tx = vx + (bx - vx) * t;
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, tx, 0); cairo_line_to(c, bx, h); }, it.c[1], 1.6, 0.55);
    // Staggered joints.
    for (int j = 0; j < 4; ++j) {
      // A joint runs level from this plank line to the next. Both ends are scaled by the same tt,
      // so they land on the slanting lines at any height.
      const double yy = h * rng.Uniform(0.05, 1.0), tt = (yy - vy) / (h - vy);
      const double x0 = vx + (bx - vx) * tt;
      const double bx2 = bx + w / planks * 1.2, x1 = vx + (bx2 - vx) * tt;
      p.Stroke([&](cairo_t* c) { cairo_move_to(c, x0, yy); cairo_line_to(c, x1, yy); }, it.c[1], 1.2, 0.4);
    }
  }
  // Skirting board and its shadow on the floor.
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 14, w, 8); }, it.c[1].Darker(0.2), 0.35);
  // Painted last, over the upper ends of the plank lines and the first 2 units of the shadow, of
  // which the part from y = 16 to 22 stays visible.
  p.Gradient([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, 16); }, Rgb{0.98, 0.97, 0.95}, Rgb{0.86, 0.84, 0.8});
}

// Covers the wall with the grout colour c[1] and sets tiles on it, leaving gaps of 3. Variant 1
// has tiles twice as wide as high, 65 by 31, with odd rows moved by half a tile; the others are 45
// square in a plain grid.
void DrawTiles(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const double w = it.w, h = it.h, s = it.variant == 1 ? 34 : 48;
  const Visible view(p.Cr());
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h); }, it.c[1]);
  for (double y = 0, row = 0; y < h; y += s, ++row)
    for (double x = it.variant == 1 ? (int(row) % 2) * -s : 0; x < w; x += s * (it.variant == 1 ? 2 : 1)) {
      const Rgb c0 = it.c[0].Mix({1, 1, 1}, rng.Uniform(0, 0.12));
      const double tw = (it.variant == 1 ? 2 * s : s) - 3;
      // Comes after the tint is drawn, so a tile out of view does not change the shade of the ones
      // that follow.
      if (!view.Sees(x, y, x + tw + 3, y + s)) continue;
      p.Flat([&](cairo_t* c) { path::RoundRect(c, x + 1.5, y + 1.5, tw, s - 3, 3); }, c0);
      p.Flat([&](cairo_t* c) { path::RoundRect(c, x + 5, y + 4, tw * 0.3, 4, 2); }, {1, 1, 1}, 0.35);
    }
}

void DrawPetalRain(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const int n = 40 + it.variant * 20;
  const Visible view(p.Cr());
  for (int i = 0; i < n; ++i) {
    const double x = rng.Uniform(0, it.w), y = rng.Uniform(0, it.h), s = rng.Uniform(5, 10);
    const double a = rng.Uniform(0, 2 * M_PI);
    // The petal's tint is drawn only when it is painted, so a skipped petal takes one number in
    // its place. That works as long as Unit() advances the generator as far as Uniform() does.
    if (!view.Sees(x - s * 2, y - s * 2, x + s * 2, y + s * 2)) {
      rng.Unit();  // the petal's tint, drawn or not
      continue;
    }
    p.Flat([&](cairo_t* c) { path::Petal(c, x, y, s * 1.4, s * 0.7, a); }, it.c[0].Mix({1, 1, 1}, rng.Uniform(0, 0.4)), 0.9);
  }
}

// Puts up buildings from left to right until the right edge is passed. A step is at least 40 - 5 =
// 35, so the loop always ends, and neighbours may overlap by up to 5 or stand up to 8 apart.
void DrawSkyline(Painter& p, const Item& it) {
  Rng rng(it.detail);
  const Visible view(p.Cr());
  const double w = it.w, h = it.h;
  double x = -10;
  while (x < w) {
    const double bw = rng.Uniform(40, 110), bh = rng.Uniform(0.35, 1.0) * h;
    const Rgb col = it.c[0].Mix(it.c[1], rng.Uniform(0, 0.6));
    p.Flat([&](cairo_t* c) { cairo_rectangle(c, x, h - bh, bw, bh); }, col);
    for (double wy = h - bh + 10; wy < h - 10; wy += 16)
      for (double wx = x + 7; wx < x + bw - 10; wx += 14)
        if (rng.Chance(0.45) && view.Sees(wx, wy, wx + 6, wy + 8))
          p.Flat([&](cairo_t* c) { cairo_rectangle(c, wx, wy, 6, 8); }, it.c[2], 0.8);
    x += bw + rng.Uniform(-5, 8);
  }
}

}  // namespace levelgen
