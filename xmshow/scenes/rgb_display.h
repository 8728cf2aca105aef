// The RGB scan-line display: three intensity planes (red, green, blue; 0-63 each) shown as red,
// green and blue scan lines on a 320x400 unchained mode with two pages, and the Q15 sine table
// of the RGB scenes.
//
// A plane pixel (r, x) becomes colour R on scan line 3r + d, G + 64 on 3r + d + 1 and B + 128
// on 3r + d + 2, at column x, where d is 1 for the odd video planes (x mod 4 = 1 or 3) and 0
// for the even ones: the DAC holds a red, a green and a blue ramp of 64 steps each, and the
// odd planes' lines sit one line lower, staggering the colours from pixel to pixel. Rows 0-132
// are shown (399 lines); the effects fill rows 15-114.
//
// Video memory: pixel x of scan line L lies in plane x mod 4 at byte page + 80 L + x div 4;
// a page is 32000 bytes, the two pages start at 0 and 32000.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace xmshow {

inline constexpr int kRgbWidth = 320;
inline constexpr int kRgbHeight = 200;
inline constexpr int kRgbPlaneBytes = kRgbWidth * kRgbHeight;
inline constexpr int kRgbShownRows = 133;
inline constexpr int kRgbLineBytes = 80;  // bytes of one scan line in one video plane
inline constexpr std::uint16_t kRgbPageBytes = 32000;
inline constexpr int kRgbRed = 0, kRgbGreen = 1, kRgbBlue = 2;

// Colour ramps of the DAC: red 0-63, green 64-127, blue 128-191; the two overlay colours.
inline constexpr int kGreenRamp = 64;
inline constexpr int kBlueRamp = 128;
inline constexpr std::uint8_t kOverlayRed = 254;
inline constexpr std::uint8_t kOverlayWhite = 255;

// The page state: the draw page takes present_rgb and the overlays, the shown page is the one
// last written to the CRTC start address.
struct rgb_page_state {
  std::uint8_t toggle;
  std::uint16_t draw_page;
  std::uint16_t shown_page;
};
extern rgb_page_state rgb_pages;

// The DAC table loaded by init_rgb_display: (k, 0, 0) for k = 0-63, (0, k - 64, 0) for 64-127,
// (0, 0, k - 128) for 128-191, black above (entries 254 and 255 are then set red and white).
extern const std::array<std::uint8_t, 768> rgb_palette;

// Entry k = 32767 sin(2 pi k / 512), rounded; the cosine of angle a is entry a + 128.
extern const std::array<std::int16_t, 640> q15_sine_table;

// Plane 0 (red), 1 (green) or 2 (blue): the 64000 bytes at the start of DOS block 3, 4 or 5.
std::span<std::uint8_t> rgb_plane(int channel);

// BIOS mode 13h turned into the 320x400 unchained mode; all display memory cleared.
void set_mode_rgb();
// The mode, the DAC from rgb_palette with 254 red and 255 white, cleared planes, toggle 0,
// draw page 32000, shown page 0.
void init_rgb_display();
// Shows the page drawn in the previous frame and makes the other one the draw page; no wait
// for the retrace (both offsets have a low byte of 0, so a half-written start cannot show).
void flip_rgb_pages();
// CRTC start address: register 0Ch the high byte, then 0Dh the low byte.
void set_crtc_start(std::uint16_t offset);
// Plane rows 0-132 into the draw page, video plane by video plane.
void present_rgb();
// Rows 0-132 of three 320-wide planes (at least 42560 bytes each) into the page at `page`, by
// the line layout, video plane by video plane. Each of the 127,680 bytes written costs the
// gathering loop's Work::rgb_present_byte beside its window write.
void write_rgb_rows(std::uint16_t page, std::span<const std::uint8_t> red, std::span<const std::uint8_t> green,
                    std::span<const std::uint8_t> blue);
// The same into the page at offset 0, whatever rgb_pages says.
void present_rgb_front();

// The page state as at program start (reset_scene_state calls it).
void reset_rgb_display();

}  // namespace xmshow
