// Rotation, scaling and perspective projection of a mesh in 16.16 fixed point.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "xmshow/render/render.h"

namespace xmshow {

// 65536 x sin(i degrees) for i = 0..360 (entries 0..360), then the cosines (entries 361..721);
// truncated toward zero, 1.0 stored as 65535.
inline constexpr int kDegreeEntries = 361;
extern const std::array<std::int32_t, 2 * kDegreeEntries> degree_sine_table;
inline std::int32_t degree_sin(int a) { return degree_sine_table[a]; }
inline std::int32_t degree_cos(int a) { return degree_sine_table[kDegreeEntries + a]; }

// The matrix the last rotation built: row r, column c, 16.16, scale included.
extern std::int32_t rotation_matrix[3][3];

// Eye distance of the projection: sx = centre + x * 1250 / (1250 - z).
inline constexpr std::int32_t projection_k = -1250 * 65536;
inline constexpr std::int16_t projection_z = -1250;
// A point at or behind the eye (or one whose projection leaves the 32-bit range) is given this
// column and row, outside every picture, so that the faces using it are dropped.
inline constexpr std::int16_t kOffPicture = INT16_MIN;

void load_transform_input(const_values x, const_values y, const_values z, const_values nx,
                          const_values ny, const_values nz, std::int32_t n);
// a1 turns about x, a2 about y, a3 about z (whole degrees 0-360); scale is 16.16.
void rotate_object_envmap(std::int32_t a1, std::int32_t a2, std::int32_t a3, std::int32_t scale,
                          std::int32_t n);
void rotate_object(std::int32_t a1, std::int32_t a2, std::int32_t a3, std::int32_t scale,
                   std::int32_t n);
void store_transform_output(values x, values y, values z, values u, values v, std::int32_t n);

// Centre (210, 150): the middle of the render buffer.
void project_points(const_values x, const_values y, const_values z, values sx, values sy,
                    std::int32_t n);
// Centre (160 + dx, 100 + dy).
void project_points_at(const_values x, const_values y, const_values z, values sx, values sy,
                       std::int32_t n, std::int32_t dx, std::int32_t dy);
// Centre (160, 100): the middle of a 320 x 200 picture.
void project_points_320(const_values x, const_values y, const_values z, values sx, values sy,
                        std::int32_t n);
// Centre (139, 123) in a 256 x 256 texture.
void project_points_tex(const_values x, const_values y, const_values z, values sx, values sy,
                        std::int32_t n);

}  // namespace xmshow
