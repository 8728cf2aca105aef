// What every scene uses: the display's retrace, the border colour, single DAC entries, and the
// reset of all scene and render state for a second run of the show in one process.
#pragma once
#include <cstdint>

namespace xmshow {

// Waits until the display's next vertical retrace begins (input status 3DAh, bit 3: first out
// of a retrace that may be running, then into the next one).
void wait_retrace();

// The overscan (border) colour through the attribute controller: a read of 3DAh resets its
// index/data flip-flop, then index 31h (register 11h with the palette-source bit 20h set, so
// that the display stays on) and the colour go to 3C0h.
void set_overscan(std::uint8_t colour);

// One DAC entry: its index to 3C8h, then red, green and blue to 3C9h. The DAC keeps the low six
// bits of each component.
void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The colour the polygon scenes stamp the logo in: red written as 240 (48 in the 6-bit DAC).
void set_logo_colour(std::uint8_t index);

// Puts the render buffer, the transform arrays, the face lists, the texture tables, object B
// and every scene's own variables back as at program start.
void reset_scene_state();

}  // namespace xmshow
