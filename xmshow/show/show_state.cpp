// show_state and the two interrupt-time routines that write it. Both only test, store and
// count: no calls, no waits, no output.
#include "xmshow/show/show.h"

namespace xmshow {

// The one record both interrupt routines write; reset_show_state replaces it whole.
show_state_record show_state{};

// Each call adds one, and nothing here bounds or clears the count except reset_show_state.
void on_frame_tick() { show_state.frame_tick = show_state.frame_tick + 1; }

// Only value selects an action; position and row are ignored. Flash requests are only ever set to
// 1 in this file, never cleared here.
void on_music_sync(std::uint32_t value, std::uint32_t /*position*/, std::uint32_t /*row*/) {
  if (value > 0xFF) return;  // the parameter is one byte; nothing larger is in the table
  show_state_record& s = show_state;
  // The check above keeps the cast within 0..255; for example, 0x100 returns before reaching the
  // switch.
  switch (static_cast<sync_command>(value)) {
    case sync_command::flash_1: s.flash_request[0] = 1; break;
    case sync_command::flash_2: s.flash_request[1] = 1; break;
    case sync_command::flash_3: s.flash_request[2] = 1; break;
    case sync_command::flash_4: s.flash_request[3] = 1; break;
    case sync_command::flash_5: s.flash_request[4] = 1; break;
    case sync_command::white_flash_upper: s.white_flash_upper = 1; break;
    case sync_command::white_flash_middle: s.white_flash_middle = 1; break;
    case sync_command::white_flash_lower: s.white_flash_lower = 1; break;
    // Repeating glow_on restarts the glow from level 0 and tick 0 at strength 250.
    case sync_command::glow_on:
      s.glow_active = 1;
      s.glow_level = 0;
      s.glow_ticks = 0;
      s.glow_strength = 250;
      break;
    case sync_command::glow_off: s.glow_active = 0; break;
    case sync_command::light_jump: s.light_jump = 1; break;
    // Each counter climbs by one per count command until its own reset command sets it back to 0.
    case sync_command::beat_reset_3: s.beat_count_3 = 0; break;
    case sync_command::beat_count_3: s.beat_count_3 = s.beat_count_3 + 1; break;
    case sync_command::beat_reset_6: s.beat_count_6 = 0; break;
    case sync_command::beat_count_6: s.beat_count_6 = s.beat_count_6 + 1; break;
    case sync_command::beat_reset_8: s.beat_count_8 = 0; break;
    case sync_command::beat_count_8: s.beat_count_8 = s.beat_count_8 + 1; break;
    // rgb_object_mode and quadrant_flash hold only the latest selection, so a later command
    // overwrites an earlier one.
    case sync_command::rgb_object_1: s.rgb_object_mode = 1; break;
    case sync_command::rgb_object_2: s.rgb_object_mode = 2; break;
    case sync_command::rgb_object_3: s.rgb_object_mode = 3; break;
    case sync_command::quadrant_1: s.quadrant_flash = 1; break;
    case sync_command::quadrant_2: s.quadrant_flash = 2; break;
    case sync_command::quadrant_3: s.quadrant_flash = 3; break;
    case sync_command::quadrant_4: s.quadrant_flash = 4; break;
    case sync_command::rgb_picture: s.rgb_picture_request = 1; break;
    case sync_command::flares_forward: s.flare_reverse = 0; break;
    case sync_command::flares_reverse: s.flare_reverse = 1; break;
    default: break;  // values outside the table change nothing
  }
}

// Assigning a value-initialized record restores every field at once, counters and requests
// included.
void reset_show_state() { show_state = show_state_record{}; }

}  // namespace xmshow
