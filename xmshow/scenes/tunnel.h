// The coordinate-map tunnel: for every pixel of a 320x200 frame a U map names the texture row
// and a V map the texture column; both maps advance in place every frame, so the texture
// streams through the fixed mapping and the picture flies down a tunnel.
//
// While a tunnel scene runs the DOS blocks have fixed roles: block 0 the frame, block 1 the
// 256x256 texture, block 2 the U map, block 3 the V map. The built-in map pairs are never
// written; a scene copies one into blocks 2 and 3 and tunnel_step works on the copies.
#pragma once
#include <array>
#include <cstdint>

#include "xmshow/show/dos_blocks.h"

namespace xmshow {

// Two 320x200 byte maps. U: the angle about a vanishing point, 256 steps a turn. V: a depth
// that is 0 at the screen's farthest corner and grows toward the vanishing point, wrapping
// around there.
struct tunnel_map_pair {
  std::array<std::uint8_t, kPictureBytes> u;
  std::array<std::uint8_t, kPictureBytes> v;
};

// Pair A: a round tunnel about the screen's centre whose angle twists with depth.
const tunnel_map_pair& tunnel_pair_a();
// Pair B: a square tunnel about a vanishing point up and left of the centre.
const tunnel_map_pair& tunnel_pair_b();

// Copies the pair's two maps into blocks 2 and 3: the tunnel starts afresh.
void load_tunnel_maps(const tunnel_map_pair& pair);

// Block 0 pixel i := texture[256 U[i] + V[i]], then U[i] += du, V[i] += dv (low 8 bits of
// each, modulo 256), for i = 0..63999.
void tunnel_step(std::int32_t du, std::int32_t dv);

}  // namespace xmshow
