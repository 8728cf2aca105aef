// The tunnel with a spinning sprite card flying to the corners.
//
// Every half pattern the scene steps to the next of 16 sprite frames and to the next corner in
// clockwise order; the card starts small at the centre, grows for 71 ticks, then flies on at
// full size. The card's texture is rebuilt every frame from picture slot 2 with the sprite frame
// drawn doubled over it, rendered into the render buffer and laid over the tunnel.
// Called by the show script without arguments: an init once when the section starts, the draw
// and the update once per turn of its loop.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "xmshow/render/render.h"

namespace xmshow {

void scene_tunnel_sprite_init();
void scene_tunnel_sprite_draw();
void scene_tunnel_sprite_update();

inline constexpr int kCardVertices = 17;
inline constexpr int kCardFaces = 30;
inline constexpr int kSpriteFrames = 16;
inline constexpr std::uint32_t kSpriteRecordBytes = 16704;  // 129 rows of 128, then 192 palette bytes

struct card_mesh {
  std::array<std::int16_t, kCardVertices> x, y, z, u, v;
  std::array<face_record, kCardFaces> faces;  // texture slot 4
};
const card_mesh& tunnel_card();
// Sprite record k (0-15).
std::span<const std::uint8_t, kSpriteRecordBytes> sprite_record(int k);

// Frame k drawn doubled into block 4: source rows 22-129 to texture rows 40-255, every byte
// but the transparent 253 to its 2x2 texels.
void draw_sprite_frame(std::uint32_t k);

struct tunnel_sprite_vars {
  std::uint32_t sprite_frame;  // 0-15; modulo 4 the quadrant
  std::int32_t scale;          // 65536 = 1.0
  std::uint32_t card_ticks;
  std::int32_t offset_x, offset_y;
  std::uint32_t window_offset;
  std::int32_t centre_dx, centre_dy;
  std::uint32_t first_half_armed, second_half_armed;
  std::uint32_t last_tick;
};
extern tunnel_sprite_vars tunnel_sprite;

// The state as at program start.
void reset_tunnel_sprite();

}  // namespace xmshow
