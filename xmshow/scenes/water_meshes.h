// The water scene's meshes: the object over the water and the water surface, a disc of 20
// curved arms of 20 points.
#pragma once
#include <array>
#include <cstdint>

#include "xmshow/render/render.h"
#include "xmshow/scenes/mesh_builder.h"

namespace xmshow {

// A torus of 37 x 23 (851 vertices, 1702 faces, slot 2), outer radius 60, normals of length 154
// (the scene rotates it at scale 49000).
inline constexpr int kWaterObjectVertices = 851;
inline constexpr int kWaterObjectFaces = 1702;
const mesh& water_object();

inline constexpr int kWaterArms = 20;
inline constexpr int kArmPoints = 20;
inline constexpr int kWaterVertices = kWaterArms * kArmPoints;  // 400
inline constexpr int kWaterFaces = 722;

// The surface: vertex 20 r + c is point c of arm r. Arms start at the centre, 360/19 degrees
// apart (arm 19 lies on arm 0, so the disc closes) and curl as they go out to radius 440.
// Texture coordinates put the centre at texel (122, 122), the rim 110 texels from it.
struct water_surface {
  std::array<std::int16_t, kWaterVertices> x, y, z, u, v;
  std::array<face_record, kWaterFaces> faces;
};
const water_surface& water_disc();

}  // namespace xmshow
