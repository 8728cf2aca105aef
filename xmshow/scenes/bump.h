// The two-light bump map: the picture in slot 0 read as a height map, lit per pixel by two
// point lights that follow built-in paths, each pixel's summed light turned into a colour of
// the picture's own palette through a brightness curve. The frame is built in memory and
// copied to the screen without waiting for the display.
#pragma once
#include <array>
#include <cstdint>

namespace xmshow {

struct light_point {
  std::int16_t x, y;
};

inline constexpr int kPath1Points = 300;
inline constexpr int kPath2Points = 100;
inline constexpr int kPath3Points = 75;
inline constexpr int kCurveEntries = 513;

// The built-in light paths (screen coordinates) and the brightness curve: entry s is the colour
// (low byte) for a summed light value s = 0..512; it never falls.
extern const std::array<light_point, kPath1Points> light_path_1;
extern const std::array<light_point, kPath2Points> light_path_2;
extern const std::array<light_point, kPath3Points> light_path_3;
extern const std::array<std::uint16_t, kCurveEntries> brightness_curve;

struct bump_state_record {
  light_point light_1, light_2;
  std::uint32_t index_1;  // entry of path 1, or of path 3 in the jump variant
  std::uint32_t index_2;  // entry of path 2
};
extern bump_state_record bump_state;
// The frame buffer, 320x200, copied to the screen every frame.
extern std::array<std::uint8_t, 64000> bump_frame_buffer;

// Mode 13h, the slot 0 palette into the DAC, both lights at the start of their paths.
void init_bump();
// One frame lit by the two lights, then each light one entry on along its own path.
void bump_frame();
// One frame, then both lights to the next entry of path 3, jumping 30 entries on when the
// music asked for it (light_jump, which the frame clears).
void bump_frame_jump();

// The lighting into bump_frame_buffer (without the copy to the screen).
void light_bump_frame();

// The state as at program start.
void reset_bump();

}  // namespace xmshow
