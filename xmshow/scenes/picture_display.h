// Still pictures of picture slot 0, each put on screen once when its section starts: through
// the RGB display (the middle 133 rows), and faded in from white on the 320x200 screen.
#pragma once
#include <array>
#include <cstdint>

namespace xmshow {

// Picture rows 31-163 shown through the RGB display on page 0, each pixel's palette colour as
// its red, green and blue lines; page 32000 (black) is shown while page 0 is drawn, then page 0.
// Expects init_rgb_display's mode and palette; rgb_pages and the planes stay as they are.
void show_picture_rgb();
// Mode 13h, one fade step, the picture to the screen, then 63 times a fade step and a wait for
// the start of a vertical retrace.
void show_picture_fade_in();

// What the fade has put in the DAC: all 63 at program start, one step nearer the slot 0
// palette with each step (a byte above its target less 1), never set back within a run.
extern std::array<std::uint8_t, 768> fade_palette;
void fade_step();

// The fade palette as at program start (reset_scene_state calls it).
void reset_picture_display();

}  // namespace xmshow
