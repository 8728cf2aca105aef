// The overlays on the RGB display's draw page, drawn after present_rgb in single DAC colours:
// the show's mark (logo_mask) in red at the top right, and seven caption bitmaps in white at
// the bottom right, one per half pattern. Both are drawn video plane by video plane through
// the sequencer's map mask; pixels where the mask or bitmap is 0 keep the picture.
#pragma once
#include <cstdint>
#include <span>

namespace xmshow {

inline constexpr int kCaptionCount = 7;
inline constexpr int kCaptionRows = 30;
inline constexpr int kCaptionFirstLine = 330;

// Caption n (1-7): its bitmap width and the screen x of its column 0.
struct caption_place {
  int width;
  int x0;
};
inline constexpr caption_place kCaptionPlaces[kCaptionCount] = {
    {140, 184}, {80, 244}, {100, 224}, {60, 264}, {60, 252}, {60, 252}, {100, 228}};

// The built-in bitmap of caption n (1-7): 30 rows of its width, 255 where the text is, else 0.
std::span<const std::uint8_t> caption_bitmap(int n);

// The mark in colour 254: mask row r on scan lines 2r + 1 and 2r + 2, mask column c at x 260 + c.
void draw_logo_overlay();
void draw_caption_1();
void draw_caption_2();
void draw_caption_3();
void draw_caption_4();
void draw_caption_5();
void draw_caption_6();
void draw_caption_7();

// A caption drawn as the seven are: bitmap row r on scan line 330 + r, column c at x0 + c in
// colour 255 where the byte is not 0, nothing at x 320 or beyond. x0 is a multiple of 4.
void draw_caption_bitmap(std::span<const std::uint8_t> bitmap, int width, int x0);

}  // namespace xmshow
