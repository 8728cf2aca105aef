// The show script: 36 sections over the music's order positions 0-79. A section does its
// set-up steps once, then runs its frame steps once per turn until its end test holds; the
// music is the only clock (poll_music copies its position and row into show_state).
#pragma once
#include <cstdint>

namespace xmshow {

enum class step_kind : std::uint8_t {
  none,                 // ends a step list
  call,                 // a scene routine
  poll,                 // poll_music
  flash_F,              // flash requests 5, 4, 3, 2, 1: flash palettes on entries 0-255
  flash_U,              // white_flash_upper: entries 128-255
  flash_M,              // white_flash_middle: entries 64-127
  flash_L,              // white_flash_lower: entries 0-127
  load_picture,         // load_picture_record (slot, record)
  load_texture,         // load_texture_record (slot, record)
  set_mode,             // BIOS video mode (mode)
  reset_frame_tick,     // frame_tick = 0
  stop_frame_timer,     // sound_stop_frame_timer
  restart_frame_clock,  // restart_frame_clock
  black_dac,            // set_dac_range (black_palette, 0, 768)
  overscan,             // attribute controller overscan colour (value)
  clear_block,          // clear_block (block)
  show_block,           // show_block (block)
};

struct step {
  step_kind kind = step_kind::none;
  void (*routine)() = nullptr;  // call
  int a = 0;                    // slot, mode, colour or block
  int b = 0;                    // record
};

enum class end_test : std::uint8_t {
  position_below,    // tested before each turn: turns run while music_position < value
  position_at_least, // after each turn: music_position >= value
  position_equal,    // after each turn: music_position == value
  row_at_least,      // after each turn: music_row >= value
};

inline constexpr int kMaxSetupSteps = 12;
inline constexpr int kMaxFrameSteps = 7;

struct show_section {
  int number;
  int first_position;  // where the music is when the section starts
  int first_row;       // 0, or 32 for the second half of a pattern
  step setup[kMaxSetupSteps];
  step frame[kMaxFrameSteps];
  end_test test;
  std::uint32_t end_value;
};

inline constexpr int kSections = 36;
extern const show_section show_sections[kSections];

// The flash procedure: save the DAC, show `byte_count` bytes of `palette` from `first_entry`,
// hold for two frame ticks, restore the DAC exactly. Logs "flash" (kind, first, count).
void flash(char kind, const std::uint8_t* palette, int first_entry, int byte_count);

// The title section's set-up step: load_title_picture with its result dropped.
void title_picture_step();

// Runs one step (set-up or frame).
void run_step(const step& s);
// Runs one section: logs "section" (number, position, row), its set-up, then its loop.
void run_section(const show_section& s);
// Runs the 36 sections in order.
void run_show_script();

}  // namespace xmshow
