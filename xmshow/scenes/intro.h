// The two opening picture effects in the 320x200 mode, paced by the display: the reveal and the
// dissolve.
//
// intro_reveal slides the picture in slot 3 onto the screen in two halves (two retraces a step),
// jolts the screen four rows up for three retraces through the CRTC start address, then fades
// the palette to black (four retraces a step). dissolve_in draws the picture in slot 3 into
// DOS block 0 in the order of the threshold map in slot 1 (high values first), showing each of
// its 255 steps without waiting.
#pragma once
#include <cstdint>

namespace xmshow {

void intro_reveal();
void dissolve_in();

// Their steps and state, reachable for tests.
struct intro_state_record {
  std::uint16_t top_offset;     // picture byte where the upper half's copy starts
  std::uint16_t bottom_offset;  // screen byte where the lower half's copy lands
  std::uint16_t top_rows;       // rows copied per step
  std::uint16_t bottom_rows;
  std::uint8_t fade_count;
  std::uint8_t dissolve_threshold;  // pixels whose map value is at least this are copied
  std::uint8_t dissolve_steps;
};
extern intro_state_record intro_state;

// CRTC start address (registers 0Ch high, 0Dh low).
void set_start_address(std::uint16_t value);
void set_slot3_palette();
void slide_bottom_half();
void slide_top_half();
void fade_slot3_palette_step();
void dissolve_step();

// The state as at program start.
void reset_intro();

}  // namespace xmshow
