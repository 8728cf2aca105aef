// The moving-texture backgrounds of the RGB sections: a built-in 256x256 paletted texture seen
// through a distortion map of 160x100 texture coordinates (low byte column, high byte row),
// scrolled by two byte offsets that advance every frame, written into plane rows 15-114 as
// doubled pixel pairs (map entry (i, j) is pixels 2i and 2i + 1 of row 15 + j).
//
// The scroll offsets and the morphing map carry on from one RGB section to the next.
#pragma once
#include <array>
#include <cstdint>

namespace xmshow {

inline constexpr int kMapWidth = 160;
inline constexpr int kMapHeight = 100;
inline constexpr int kMapEntries = kMapWidth * kMapHeight;
inline constexpr int kPictureTop = 15;  // the first plane row of the effects' picture area

using distortion_map = std::array<std::uint16_t, kMapEntries>;

// Built-in data: the texture (colour indices, offset 256 row + column) and its palette (never
// loaded into the DAC); the fixed map (a swirl pulled into a lens), the morphing map's start
// (the texture laid flat) and its target (a tunnel).
extern const std::array<std::uint8_t, 65536> effect_texture;
extern const std::array<std::uint8_t, 768> effect_palette;
extern const distortion_map fixed_map;
extern const distortion_map morph_start_map;
extern const distortion_map morph_target_map;

// The running state: the map that morph_map_step moves, and the column and row scroll offsets.
extern distortion_map morph_map;
extern std::uint8_t scroll_du;
extern std::uint8_t scroll_dv;

// One frame each: flip the pages, then the effect.
//   distort           fixed map, full brightness, planes red/green/blue take B/R/G, du +1, dv +2
//   distort_dim_fast  fixed map, half brightness, planes take R/G/B, du +4, dv +7
//   morph             morph_map_step, morphing map, full, R/G/B, du +0, dv +4, quadrant flash
//   distort_dim       fixed map, half brightness, R/G/B, du +1, dv +2
void rgb_frame_distort();
void rgb_frame_distort_dim_fast();
void rgb_frame_morph();
void rgb_frame_distort_dim();

// Moves every byte of morph_map one step toward its byte in morph_target_map (no wrap).
void morph_map_step();
// Sets quadrant q (1-4; 160 x 50 pixels, 1 and 2 on rows 15-64, left and right) of all three
// planes to 63. Other values draw nothing.
void flash_quadrant(std::uint32_t q);

// The scroll offsets and the morphing map as at program start (reset_scene_state calls it).
void reset_distortion();

}  // namespace xmshow
