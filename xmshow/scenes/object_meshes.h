// The meshes of the object scenes, built the first time a scene asks for them.
#pragma once
#include "xmshow/scenes/mesh_builder.h"

namespace xmshow {

// A chrome bowl with a rolled lip (1356 vertices, 2603 faces, slot 0): outside, lip and inside
// as one surface, closed at the outer bottom by a pole and at the inner bottom by a ring drawn
// together on the axis (its faces with two corners there have no area and are never drawn).
// Normals of length 68 (the scene rotates it at scale 110000).
inline constexpr int kEnvmapObjectVertices = 1356;
inline constexpr int kEnvmapObjectFaces = 2603;
const mesh& envmap_object();

// A round blob (290 vertices, 576 faces, slot 4): 18 rings of 16 vertices on the superellipse
// of revolution |y|^3 + |r|^3 = 28^3 about the axis (1, 0, 1), between 45 degrees off one pole
// and 45 off the other, and two poles 39 out from the centre, so that no face turns over under
// the wobble (object_meshes.cpp tells why). Normals of length 26: the scale grows from 170000
// to about 340000 over the section, and the environment map reads within its 256 texels for
// nearly all of it.
inline constexpr int kWobbleObjectVertices = 290;
inline constexpr int kWobbleObjectFaces = 576;
const mesh& wobble_object();

// The show's mark in 3D (2969 vertices, 5704 faces, slot 0): a ring (a torus of 149 x 16,
// radius 95 to the outside of its tube) crossed by a slanting bar pointed at both ends (5 rings
// of 117, 236 long), built so that at the scene's start angle (90 on all three axes) it faces
// the viewer with the bar from the lower left to the upper right, as the stamped logo does.
// The approach ends at z = 263, where the ring fills most of the screen's height. Normals of
// length 188 (scale 40000).
inline constexpr int kFinaleObjectVertices = 2969;
inline constexpr int kFinaleObjectFaces = 5704;
const mesh& finale_object();

}  // namespace xmshow
