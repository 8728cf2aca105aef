// Small routines the polygon scenes run between the pipeline's steps: shifting a coordinate
// array, lowering one by a table value, and merging two separately transformed objects into
// one set of arrays and one face array so that they are sorted and drawn together.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "xmshow/render/render.h"

namespace xmshow {

// array[i] += value (i < n), in 16 bits.
void add_to_array(values array, std::int32_t value, std::int32_t n);
// array[i] -= value (i < n), in 16 bits.
void subtract_from_array(values array, std::int32_t value, std::int32_t n);

// The lift of the two-objects scene's falling object: index 0-73, 156 down to 0.
inline constexpr int kDropEntries = 74;
extern const std::array<std::uint16_t, kDropEntries> drop_table;
// array[i] -= drop_table[index] (i < n), in 16 bits.
void subtract_table_value(values array, std::int32_t index, std::int32_t n);

// dst[index + i] = src[i] for i < n: x first, then y, then z.
void append_vertices(std::int32_t index, std::int32_t n, values dst_x, const_values src_x,
                     values dst_y, const_values src_y, values dst_z, const_values src_z);
// dst[index + i] = src[i] with offset added to the three vertex indices; the slot is kept.
void append_faces(std::int32_t offset, std::int32_t n, std::int32_t index,
                  std::span<face_record> dst, std::span<const face_record> src);
// dst_u[index + i] = src_u[i], then dst_v[index + i] = src_v[i].
void append_uv(std::int32_t index, std::int32_t n, values dst_u, const_values src_u, values dst_v,
               const_values src_v);

// The two-objects scene's second object: its vertex arrays, and the second shape that
// restore_object copies over them (the scene's init fills both).
inline constexpr int kObjectBVertices = 400;
struct object_vertices {
  std::int16_t x[kObjectBVertices];
  std::int16_t y[kObjectBVertices];
  std::int16_t z[kObjectBVertices];
  std::int16_t nx[kObjectBVertices];
  std::int16_t ny[kObjectBVertices];
  std::int16_t nz[kObjectBVertices];
};
extern object_vertices object_b;
extern object_vertices object_b_second_shape;
void restore_object();

}  // namespace xmshow
