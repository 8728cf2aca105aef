// The merc part's shape arithmetic, for its tests: the morph of two key shapes, the rotation
// built from the three single-axis tables, and the point transform, all 8-bit through the
// multiply table.
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

using mercshape = std::array<std::int8_t, 32>;  // 8 points of x, y, z, pad
using mercmatrix = std::array<std::array<std::int8_t, 3>, 3>;
struct mercangles {
  std::uint8_t a1 = 0, a2 = 0, a3 = 0;
};
extern mercangles mercangle;

const std::array<mercshape, 2>& merc_key_shapes();
void morph(const std::array<mercshape, 2>& keys, mercshape& out, std::uint8_t a, std::uint8_t b,
           std::uint8_t w);
// R from the current angles, then each angle advanced by its speed once per step.
mercmatrix makerot(std::uint8_t sx, std::uint8_t sy, std::uint8_t sz, int steps);
// (x', y') of each point: the row vector times R.
std::array<std::array<std::int8_t, 2>, 8> transform_points(const mercshape& p, const mercmatrix& r);
// Field offset of the drop on a transformed point (its top-left corner).
std::int32_t merc_drop_offset(std::int8_t x, std::int8_t y);

}  // namespace modshow
