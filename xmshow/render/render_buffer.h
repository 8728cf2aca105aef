// The render buffer: a 420 x 300 off-screen picture whose middle 320 x 200 (the window, from
// column 50, row 50) is what reaches the screen. The 50-pixel margin lets triangles that reach
// past the window be drawn whole and cut off by the copy. Also the picture helpers that fill
// and alter it, the logo stamps and the mode 13h screen routines.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace xmshow {

inline constexpr int kRenderWidth = 420;
inline constexpr int kRenderHeight = 300;
inline constexpr int kRenderBytes = kRenderWidth * kRenderHeight;
inline constexpr int kWindowWidth = 320;
inline constexpr int kWindowHeight = 200;
inline constexpr int kWindowOffset = 50 * kRenderWidth + 50;  // 21050
inline constexpr int kWindowBytes = kWindowWidth * kWindowHeight;

// Row-major palette indices; 0 at start and after every present.
extern std::uint8_t render_buffer[kRenderBytes];

inline constexpr int kLogoWidth = 60;
inline constexpr int kLogoHeight = 40;
// The show's mark: 1 where it is drawn (420 pixels), 0 elsewhere.
extern const std::array<std::uint8_t, kLogoWidth * kLogoHeight> logo_mask;

// Picture row r (320 bytes) to window row r, for the 200 rows.
void copy_picture_to_window(std::span<const std::uint8_t> picture);
// Adds value (its low 8 bits) to each of the picture's 64000 bytes.
void add_to_picture(std::span<std::uint8_t> picture, std::int32_t value);
// Adds 128 to every window pixel whose byte in mask (a 320 x 200 picture) is not 0.
void toggle_masked_window(std::span<const std::uint8_t> mask);
// Sets render buffer byte offset + 260 + r x 420 + c to colour where the mark is set.
void stamp_mask(std::int32_t offset, std::int32_t colour);
// The same into DOS block 0 as a 320-wide picture: byte 260 + r x 320 + c.
void stamp_mask_block0(std::int32_t colour);

// The window to the mode 13h screen, row for row; then the whole buffer to 0.
void present_renderbuf();
// BIOS video mode 13h: 320 x 200, 256 colours.
void set_mode13();

}  // namespace xmshow
