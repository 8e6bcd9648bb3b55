#pragma once
// The warm palette shared by every picture, so screens drawn by different generators match.
#include "canvas.h"

namespace palette {
inline const Rgba kCoral = Hex(0xFF7A6E);
inline const Rgba kPeach = Hex(0xFFB48A);
inline const Rgba kSun = Hex(0xFFCB4F);
inline const Rgba kGold = Hex(0xF4A21E);
inline const Rgba kMint = Hex(0x4CC98A);
inline const Rgba kTeal = Hex(0x35B4B0);
inline const Rgba kSky = Hex(0x5CA8EE);
inline const Rgba kLavender = Hex(0x8E6FD8);
inline const Rgba kBerry = Hex(0xE8598C);
inline const Rgba kRed = Hex(0xF0505A);
inline const Rgba kInk = Hex(0x4A3A50);
inline const Rgba kCream = Hex(0xFFF7EE);
inline const Rgba kGrey = Hex(0xC9C3CC);
// Shadows are a warm dark plum, never pure black.
inline Rgba Shadow(double a) { return Hex(0x3A2238, a); }
}  // namespace palette
