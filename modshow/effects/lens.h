// Part 12, the lens: a magnifying lens bouncing over a still picture on a fixed 560-frame
// timeline of its own. Its data (picture, palette, lens shape, displacement and tint tables and
// the bounce path) is made by the program.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace modshow {

constexpr int kLensFrames = 560;
constexpr int kLensSize = 128;
constexpr int kLensPicRows = 201;  // 200 screen rows and one the lens may read below them

struct lensdata {
  std::array<std::uint8_t, 768> pal;
  std::array<std::uint8_t, 320 * kLensPicRows> pic;
  std::array<std::uint16_t, kLensSize> rows;               // half-width of each lens row
  std::array<std::uint16_t, kLensSize * kLensSize> map;    // source offset from the box corner
  std::array<std::uint8_t, kLensSize * kLensSize> tint;    // 00h, 40h or C0h
  std::array<std::uint8_t, kLensFrames> path;              // row position per frame
};
const lensdata& lens_data();

struct lensstate {
  std::int16_t lensx = 200;
  std::int16_t lensdx = -1;
  std::uint16_t lensy = 110;
  std::uint16_t lensdone = 0;
};
extern lensstate lens;

void movelens();
// Draws the lens into `screen` (320 x 200), clipped to the screen's columns and rows.
void drawlens_into(std::span<std::uint8_t, 64000> screen);
void drawlens();

}  // namespace modshow
