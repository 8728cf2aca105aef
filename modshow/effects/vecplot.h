// The dot cloud's tables, its per-point transform and its frame, for the part and its tests.
#pragma once
#include <array>
#include <cstdint>

#include "modshow/effects/models.h"

namespace modshow {

// Sine and cosine over 256 steps a turn, amplitude 256 with peaks of 255 and -255.
extern const std::array<std::int32_t, 256>& vecsin;
extern const std::array<std::int32_t, 256>& veccos;
// Row y of the screen at byte 320 y.
extern const std::array<std::uint32_t, 200>& vecrowtab;
// The screen offsets of last frame's dots; kVecOffScreen for a dot that was not drawn.
constexpr std::uint16_t kVecOffScreen = 0xFFFF;
extern std::array<std::uint16_t, kVecPoints> vecprev;

// One frame's transform: scales, angles (0..255) and the screen position of the centre.
struct vecview {
  std::int32_t sx = 0, sy = 0, sz = 0;
  std::int32_t a1 = 0, a2 = 0, a3 = 0;
  std::int16_t tx = 0, ty = 0;
};
struct vecdot {
  std::int16_t row = 0, col = 0;
  bool near = false;  // on the near half: drawn in colour 30, else 25
};
vecdot vecpoint(std::int32_t x, std::int32_t y, std::int32_t z, const vecview& v);
// Erases last frame's dots and draws this frame's on the screen.
void vecframe(const vecview& v);

}  // namespace modshow
