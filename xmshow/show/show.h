// The show sequencer's state: the frame clock, the music's position and the requests and
// counters that the music raises through sync commands, with the two routines the sound kit
// calls from its timer interrupt (on_frame_tick, on_music_sync) and the two small routines that
// wrap kit calls for the show script (poll_music, restart_frame_clock).
//
// Two contexts touch show_state: the main flow (show script and scenes) and the kit's timer
// interrupt. Every field is one aligned 32-bit word written whole; the callbacks only store
// constants, reset or add 1; the main flow consumes a flag by testing it, acting, then storing
// 0. Waits on a field re-read it on every turn (read_word).
#pragma once
#include <cstdint>

namespace xmshow {

// The values that the music's sync effect (XM effect W) carries. Any other value does nothing.
enum class sync_command : std::uint8_t {
  flash_1 = 0x01,  // flash palette 50 on all entries
  flash_2 = 0x02,  // 54
  flash_3 = 0x03,  // 57
  flash_4 = 0x04,  // 60
  flash_5 = 0x05,  // 63
  white_flash_upper = 0x10,   // entries 128-255
  white_flash_middle = 0x11,  // entries 64-127
  white_flash_lower = 0x12,   // entries 0-127
  glow_on = 0x15,
  glow_off = 0x16,
  light_jump = 0x40,
  beat_reset_3 = 0x62,  // 'b'
  beat_count_3 = 0x63,  // 'c'
  beat_reset_6 = 0x65,  // 'e'
  beat_count_6 = 0x66,  // 'f'
  beat_reset_8 = 0x67,  // 'g'
  beat_count_8 = 0x68,  // 'h'
  rgb_object_1 = 0x80,
  rgb_object_2 = 0x85,
  rgb_object_3 = 0x86,
  quadrant_1 = 0x91,
  quadrant_2 = 0x92,
  quadrant_3 = 0x93,
  quadrant_4 = 0x94,
  rgb_picture = 0x95,
  flares_forward = 0xA0,
  flares_reverse = 0xA1,
};

inline constexpr int kFlashRequests = 5;

// The one record of the show sequencer; every field a 32-bit word, all zero at program start.
struct show_state_record {
  // Timing.
  std::uint32_t refresh_period;   // frame period in 1193180 Hz counts, from the kit
  std::uint32_t frame_tick;       // display refreshes since the last reset
  std::uint32_t flash_last_tick;  // the frame_tick value a flash wait remembers

  // Music.
  std::uint32_t music_module;    // the loaded module's handle
  std::uint32_t music_position;  // order position, copied by poll_music
  std::uint32_t music_row;       // row, copied by poll_music

  // Requests and counters raised by the music.
  std::uint32_t flash_request[kFlashRequests];  // [n-1]: show flash palette n for two ticks
  std::uint32_t white_flash_upper;
  std::uint32_t white_flash_middle;
  std::uint32_t white_flash_lower;
  std::uint32_t glow_active;
  std::int32_t glow_strength;
  std::int32_t glow_level;
  std::int32_t glow_ticks;
  std::uint32_t beat_count_3;
  std::uint32_t beat_count_6;
  std::uint32_t beat_count_8;
  std::uint32_t light_jump;
  std::uint32_t quadrant_flash;
  std::uint32_t flare_reverse;
  std::uint32_t rgb_object_mode;
  std::uint32_t rgb_picture_request;
};

extern show_state_record show_state;

// A fresh read of a show_state word that an interrupt handler may have changed.
inline std::uint32_t read_word(const std::uint32_t& field) {
  return *static_cast<const volatile std::uint32_t*>(&field);
}

// Adds 1 to frame_tick; the kit calls it once per display refresh, just before retrace.
void on_frame_tick();

// Applies one sync command; only the value is used.
void on_music_sync(std::uint32_t value, std::uint32_t position, std::uint32_t row);

// Copies the player's order position and row into music_position and music_row.
void poll_music();

// Measures the current mode's refresh and starts the frame timer with on_frame_tick.
int restart_frame_clock();

// Zeroes show_state as at program start (for a second run in one process).
void reset_show_state();

}  // namespace xmshow
