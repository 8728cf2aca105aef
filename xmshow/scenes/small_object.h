// The small object: a torus of 16 x 16 vertices (256 vertices, 512 faces, texture slot 4),
// drawn by the block-object scene and laid over the tunnel by the tunnel object scene. Its
// vertices are numbered so that the wobble moves each cross-section of the tube as one, and no
// face turns over under it.
#pragma once
#include "xmshow/scenes/mesh_builder.h"

namespace xmshow {

inline constexpr int kSmallObjectVertices = 256;
inline constexpr int kSmallObjectFaces = 512;

// Built the first time it is asked for. Its outer radius is 77 units; its normals have length
// 125, which the environment map suits at scale 60000.
const mesh& small_object();

}  // namespace xmshow
