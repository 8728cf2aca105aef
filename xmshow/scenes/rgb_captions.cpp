// The captions are words of a 5x7 pixel font drawn at twice the width and three times the
// height (a glyph 10 pixels wide and 21 lines high, 12 pixels apart), which reads evenly on the
// 320x400 screen; each caption's text ends 2 pixels from the right edge of the screen (captions
// 5 and 6, which end at x 311, at their own right edge) and runs on lines 5-25 of its 30.
#include "xmshow/scenes/rgb_captions.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "vpc/pc.h"
#include "xmshow/render/render.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/scenes/rgb_display.h"

namespace xmshow {

namespace {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;
constexpr int kScaleX = 2, kScaleY = 3, kAdvance = kScaleX * (kGlyphWidth + 1);
constexpr int kTextTop = 5;
constexpr int kScreenRight = 317;  // the last x of text that reaches the screen's edge

struct glyph {
  char c;
  std::string_view rows[kGlyphHeight];
};

constexpr glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
};

const glyph* find_glyph(char c) {
  for (const glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;  // a space
}

constexpr std::string_view kCaptionTexts[kCaptionCount] = {
    "EVERY PIXEL", "THREE", "LINES OF", "RED", "GREEN", "BLUE", "AT 70HZ",
};

std::vector<std::uint8_t> make_caption(int n) {
  const caption_place& place = kCaptionPlaces[n - 1];
  const std::string_view text = kCaptionTexts[n - 1];
  std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(kCaptionRows * place.width), 0);
  const int last = std::min(place.width, kRgbWidth - place.x0) - 1;  // last column on screen
  const int right = std::min(last, kScreenRight - place.x0);
  const int text_width = static_cast<int>(text.size()) * kAdvance - kScaleX;
  const int left = right + 1 - text_width;
  require(left >= 0, "make_caption", "caption text wider than its bitmap");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const glyph* g = find_glyph(text[i]);
    if (g == nullptr) continue;
    for (int gy = 0; gy < kGlyphHeight * kScaleY; ++gy)
      for (int gx = 0; gx < kGlyphWidth * kScaleX; ++gx)
        if (g->rows[gy / kScaleY][gx / kScaleX] == '#')
          bitmap[static_cast<std::size_t>((kTextTop + gy) * place.width + left + static_cast<int>(i) * kAdvance +
                                          gx)] = 255;
  }
  return bitmap;
}

const std::array<std::vector<std::uint8_t>, kCaptionCount> kCaptions = {
    make_caption(1), make_caption(2), make_caption(3), make_caption(4),
    make_caption(5), make_caption(6), make_caption(7),
};

void set_map_mask(int plane) { vpc::outpw(0x3C4, static_cast<std::uint16_t>((1 << plane) << 8 | 0x02)); }

// Pixel x of scan line `line` on the draw page; the map mask must select plane x mod 4.
void put(int line, int x, std::uint8_t colour) {
  vpc::vga_write8(static_cast<std::uint32_t>(rgb_pages.draw_page + kRgbLineBytes * line + x / 4), colour);
}

void draw_caption(int n) {
  draw_caption_bitmap(kCaptions[static_cast<std::size_t>(n - 1)], kCaptionPlaces[n - 1].width,
                      kCaptionPlaces[n - 1].x0);
}

}  // namespace

std::span<const std::uint8_t> caption_bitmap(int n) { return kCaptions[static_cast<std::size_t>(n - 1)]; }

void draw_logo_overlay() {
  constexpr int kLogoX = 260;
  struct mark_pixel {
    std::uint8_t r, x;
  };
  // The mark's set pixels of each video plane, row by row, found once: the drawing loop then
  // writes the same bytes in the same order without a branch on the mask per pixel.
  static const std::array<std::vector<mark_pixel>, 4> set_pixels = [] {
    std::array<std::vector<mark_pixel>, 4> planes;
    for (int p = 0; p < 4; ++p)
      for (int r = 0; r < kLogoHeight; ++r)
        for (int x = p; x < kLogoWidth; x += 4)
          if (logo_mask[static_cast<std::size_t>(r * kLogoWidth + x)] != 0)
            planes[static_cast<std::size_t>(p)].push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(x)});
    return planes;
  }();
  for (int p = 0; p < 4; ++p) {
    set_map_mask(p);
    for (const mark_pixel& m : set_pixels[static_cast<std::size_t>(p)]) {
      put(2 * m.r + 1, kLogoX + m.x, kOverlayRed);
      put(2 * m.r + 2, kLogoX + m.x, kOverlayRed);
    }
  }
  vpc::work(vpc::Work::memory_byte, kLogoWidth * kLogoHeight);
}

void draw_caption_bitmap(std::span<const std::uint8_t> bitmap, int width, int x0) {
  require(width > 0 && bitmap.size() >= static_cast<std::size_t>(kCaptionRows * width), "draw_caption_bitmap",
          "bitmap shorter than 30 rows of its width");
  require(x0 >= 0 && x0 % 4 == 0, "draw_caption_bitmap", "x0 not a multiple of 4 on the screen");
  for (int p = 0; p < 4; ++p) {
    set_map_mask(p);
    for (int r = 0; r < kCaptionRows; ++r)
      for (int c = p; c < width && x0 + c < kRgbWidth; c += 4)
        if (bitmap[static_cast<std::size_t>(r * width + c)] != 0) put(kCaptionFirstLine + r, x0 + c, kOverlayWhite);
  }
  vpc::work(vpc::Work::memory_byte, static_cast<std::uint64_t>(kCaptionRows * width));
}

void draw_caption_1() { draw_caption(1); }
void draw_caption_2() { draw_caption(2); }
void draw_caption_3() { draw_caption(3); }
void draw_caption_4() { draw_caption(4); }
void draw_caption_5() { draw_caption(5); }
void draw_caption_6() { draw_caption(6); }
void draw_caption_7() { draw_caption(7); }

}  // namespace xmshow
