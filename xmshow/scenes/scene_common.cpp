/*
 * Shared VGA port helpers for the scenes, plus the reset run before a repeated show. wait_retrace
 * polls input status, set_overscan and set_dac_entry write single registers, and reset_scene_state
 * clears the shared render buffers and arrays through reset_render_state before calling every
 * scene module's own reset in turn.
 */
#include "xmshow/scenes/scene_common.h"

#include <algorithm>
#include <cstring>

#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/scenes/bump.h"
#include "xmshow/scenes/distortion.h"
#include "xmshow/scenes/flares.h"
#include "xmshow/scenes/intro.h"
#include "xmshow/scenes/landscape.h"
#include "xmshow/scenes/object_scenes.h"
#include "xmshow/scenes/picture_display.h"
#include "xmshow/scenes/rgb_display.h"
#include "xmshow/scenes/rgb_object.h"
#include "xmshow/scenes/title.h"
#include "xmshow/scenes/tunnel_object.h"
#include "xmshow/scenes/tunnel_panels.h"
#include "xmshow/scenes/tunnel_sprite.h"
#include "xmshow/scenes/two_objects.h"
#include "xmshow/scenes/water.h"

namespace xmshow {

namespace {

constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr std::uint8_t kVerticalRetrace = 0x08;

// Zeroes all shared render storage: the thirteen per-vertex arrays for kMaxVertices entries each,
// both texture tables, the sort, face-list and clip buffers, both visible-face counts, and object
// B's two shapes.
void reset_render_state() {
  std::memset(render_buffer, 0, sizeof render_buffer);
  for (std::int16_t* a : {model_x, model_y, model_z, model_nx, model_ny, model_nz, rotated_x,
                          rotated_y, rotated_z, envmap_u, envmap_v, screen_x, screen_y}) {
    std::fill_n(a, kMaxVertices, std::int16_t{0});
  }
  std::fill(std::begin(texture_table), std::end(texture_table), std::uint16_t{0});
  std::fill(std::begin(texture_table_tex), std::end(texture_table_tex), std::uint16_t{0});
  std::memset(sort_buffer, 0, sizeof sort_buffer);
  std::memset(sort_buffer_tex, 0, sizeof sort_buffer_tex);
  std::memset(face_list_buffer, 0, sizeof face_list_buffer);
  std::memset(clip_flags, 0, sizeof clip_flags);
  visible_face_count = 0;
  visible_face_count_tex = 0;
  object_b = object_vertices{};
  object_b_second_shape = object_vertices{};
}

}  // namespace

void wait_retrace() {
  // Without this first loop, a call made during a retrace would return at once, part way through
  // it, instead of at the start of the next one.
  while ((vpc::inp(kInputStatus) & kVerticalRetrace) != 0) {
  }
  while ((vpc::inp(kInputStatus) & kVerticalRetrace) == 0) {
  }
}

void set_overscan(std::uint8_t colour) {
  vpc::inp(kInputStatus);
  vpc::outp(0x3C0, 0x31);
  vpc::outp(0x3C0, colour);
}

void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  vpc::outp(0x3C8, index);
  vpc::outp(0x3C9, red);
  vpc::outp(0x3C9, green);
  vpc::outp(0x3C9, blue);
}

void set_logo_colour(std::uint8_t index) { set_dac_entry(index, 240, 0, 0); }

// Each call restores one module's variables, so scene state left out of this list would carry the
// previous run's values into a second run.
void reset_scene_state() {
  reset_render_state();
  reset_object_scenes();
  reset_landscape();
  reset_water();
  reset_two_objects();
  reset_title();
  reset_intro();
  reset_tunnel_panels();
  reset_tunnel_object();
  reset_tunnel_sprite();
  reset_bump();
  reset_rgb_display();
  reset_distortion();
  reset_flares();
  reset_rgb_object();
  reset_picture_display();
}

}  // namespace xmshow
