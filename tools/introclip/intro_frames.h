#pragma once
// The intro clip's pictures: two twin cards slide in, a difference ring pops on one of them and
// the title settles under them. Each frame depends only on its index.
#include "canvas.h"

namespace intro {
inline constexpr int kWidth = 360;
inline constexpr int kHeight = 640;
inline constexpr int kFps = 25;
inline constexpr int kFrames = 75;  // 3 s

void DrawFrame(Canvas& c, int index);
}  // namespace intro
