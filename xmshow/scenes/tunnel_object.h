// The tunnel with a wobbling object laid over it and beat-driven columns.
//
// Each frame: the tunnel advanced by (2, 2) into block 0, the small object wobbled, spun and
// rendered into the render buffer and laid over the tunnel, the columns of the position's set
// in colour 113 as the beat counter allows, the logo on top, block 0 to the screen. The
// object comes nearer in the first half of each pattern and goes back in the second.
// Called by the show script without arguments: an init once when the section starts, the draw
// and the update once per turn of its loop.
#pragma once
#include <cstdint>

namespace xmshow {

void scene_tunnel_object_init();
void scene_tunnel_object_draw();
void scene_tunnel_object_update();

struct tunnel_object_vars {
  std::int32_t z_offset;       // added to rotated_z
  std::uint32_t wobble_ticks;  // ticks counted in rows 1-31 and 33-62
  std::uint32_t wobble_phase;  // wobble_ticks / 3
  std::uint32_t spin_ticks;    // 0-359
  std::uint32_t angle;         // equal to spin_ticks; the sprite scene continues from it
  std::uint32_t last_tick;
};
extern tunnel_object_vars tunnel_object;

// The columns for order position p and the beat counters now (positions 61-64).
void draw_beat_columns(std::uint32_t position);

// The state as at program start.
void reset_tunnel_object();

}  // namespace xmshow
