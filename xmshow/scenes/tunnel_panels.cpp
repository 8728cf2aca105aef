/*
 * Runs the tunnel sections covered by beat-driven panels. Init arms every panel in panel_first and
 * loads the chosen map pair. Each draw advances the tunnel, fills the panels the beat count
 * allows, and flashes any panel that appears for the first time. frame_shown records whether the
 * draw still has to show the frame itself.
 */
#include "xmshow/scenes/tunnel_panels.h"

#include <algorithm>
#include <span>

#include "xmshow/render/render_buffer.h"
#include "xmshow/scenes/panels.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/tunnel.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

constexpr int kLogoColour = 127;
constexpr std::int32_t kPanelStep = 3;

std::uint32_t frame_shown = 0;

void init(const tunnel_map_pair& pair) {
  // Arms all eight panels for the new section; reset_tunnel_panels clears them to 0 instead.
  std::fill(std::begin(panel_first), std::end(panel_first), 1u);
  copy_to_block(slot_images[0], block_selectors[1]);
  load_tunnel_maps(pair);
  set_dac_range(slot_palettes[0], 0, 384);
  set_logo_colour(kLogoColour);
}

void draw(panel_set set, int panels, const std::uint32_t& beat_count) {
  const std::uint16_t frame = block_selectors[0];
  tunnel_step(kPanelStep, kPanelStep);
  frame_shown = 1;
  for (int k = 1; k <= panels; ++k) {
    // Panels beyond the current beat count are skipped.
    if (read_word(beat_count) < static_cast<std::uint32_t>(k)) continue;
    fill_panel(set, k, frame, kLogoColour + k);
    // On a panel's first appearance the frame is shown with the logo right away and flashed.
    // Clearing frame_shown then skips the final show, so that draw puts no further frame on
    // screen.
    if (panel_first[k - 1] != 0) {
      stamp_mask_block0(kLogoColour);
      show_block(frame);
      panel_flash(kLogoColour + k);
      frame_shown = 0;
    }
    panel_first[k - 1] = 0;
  }
  if (frame_shown != 0) {
    stamp_mask_block0(kLogoColour);
    show_block(frame);
  }
}

}  // namespace

std::uint32_t panel_first[8] = {};

void reset_tunnel_panels() {
  std::fill(std::begin(panel_first), std::end(panel_first), 0u);
  frame_shown = 0;
}

void scene_tunnel_panels_init_a() { init(tunnel_pair_a()); }
void scene_tunnel_panels_init_b() { init(tunnel_pair_b()); }
void scene_tunnel_panels_draw3() { draw(panel_set::bands, 3, show_state.beat_count_3); }
void scene_tunnel_panels_draw6() { draw(panel_set::six_panels, 6, show_state.beat_count_6); }
void scene_tunnel_panels_draw8() { draw(panel_set::eight_panels, 8, show_state.beat_count_8); }

}  // namespace xmshow
