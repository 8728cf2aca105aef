// The two-objects scene's meshes: object A, a round platform with its own texture coordinates,
// and object B, a blob, with its second shape in the same vertex order.
#pragma once
#include <array>
#include <cstdint>

#include "xmshow/render/mesh_arrays.h"
#include "xmshow/scenes/mesh_builder.h"

namespace xmshow {

// A platform (436 vertices, 836 faces, slot 0): a flat round top of radius 200 facing +y (the
// side the scene's tilt turns toward the viewer), a rounded rim and a short skirt, open behind
// the top. Its texture coordinates lay the texture flat over the top (0-255).
inline constexpr int kObjectAVertices = 436;
inline constexpr int kObjectAFaces = 836;
struct textured_mesh {
  mesh shape;
  std::vector<std::int16_t> u, v;
};
const textured_mesh& object_a();

// Object B (400 vertices, 796 faces, slot 1): 19 rings of 21 vertices below a pole, closed at
// the bottom by a small flat 21-gon; first a round blob of radius 32, second a lobed, squashed
// shape. Normals of length 94 (scale 80000).
inline constexpr int kObjectBFaces = 796;
const mesh& object_b_mesh();
const mesh& object_b_second_mesh();

// The six arrays of a 400-vertex mesh as object B's record.
object_vertices as_object_vertices(const mesh& m);

}  // namespace xmshow
