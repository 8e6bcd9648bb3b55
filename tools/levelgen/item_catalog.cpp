#include "item_draw.h"

namespace levelgen {

namespace {
const KindInfo kInfos[] = {
#define LEVELGEN_INFO(name, hull, asym, recol) {#name, Hull::hull, asym, recol},
    LEVELGEN_KINDS(LEVELGEN_INFO)
#undef LEVELGEN_INFO
};
using DrawFn = void (*)(Painter&, const Item&);
const DrawFn kDraw[] = {
#define LEVELGEN_FN(name, hull, asym, recol) &Draw##name,
    LEVELGEN_KINDS(LEVELGEN_FN)
#undef LEVELGEN_FN
};
}  // namespace

const KindInfo& Info(Kind k) { return kInfos[size_t(k)]; }

void DrawItem(Painter& p, const Item& it) {
  cairo_t* cr = p.Cr();
  cairo_save(cr);
  cairo_translate(cr, it.x, it.y);
  if (it.mirrored) {
    cairo_translate(cr, it.w, 0);
    cairo_scale(cr, -1, 1);
  }
  // Backdrops are the big pieces, some only part of the width (a quay, a pond): their patterns
  // stop at their edges.
  if (it.kind < Kind::Cloud) {
    cairo_rectangle(cr, 0, 0, it.w, it.h);
    cairo_clip(cr);
  }
  p.SetShadeShift(std::clamp(std::min(it.w, it.h) * 0.06, 2.0, 14.0));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  kDraw[size_t(it.kind)](p, it);
  cairo_restore(cr);
}

}  // namespace levelgen
