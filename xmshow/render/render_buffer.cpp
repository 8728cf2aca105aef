/*
 * Holds the render buffer and the routines that copy pictures into its 320 x 200 window, alter a
 * picture's bytes and stamp the logo mark. The mark is built at compile time from the text rows,
 * one byte per character, and its count of set pixels is checked there. The window routines walk
 * row by row, stepping 320 bytes in the picture and 420 in the buffer. The routines that take a
 * span or an offset check its size or range with require before writing, and every routine charges
 * its work to vpc::work after writing.
 */
#include "xmshow/render/render_buffer.h"

#include <algorithm>
#include <string_view>

#include "vpc/pc.h"
#include "xmshow/render/render.h"
#include "xmshow/show/dos_blocks.h"

namespace xmshow {

// Static storage, so every byte starts at 0.
std::uint8_t render_buffer[kRenderBytes];

namespace {

// The mark: a ring crossed by a slanting bar.
constexpr std::string_view kLogoRows[kLogoHeight] = {
    "............................................................",
    "............................................................",
    "............................................................",
    "........................############........................",
    "......................################......................",
    "....................####################....................",
    "...................#######........#######...................",
    "..................######............######.......##.........",
    ".................#####................#####....####.........",
    "................#####..................#####..####..........",
    "...............#####....................########............",
    "...............####......................#####..............",
    "..............####.......................#####..............",
    "..............####.....................#######..............",
    ".............####....................####..####.............",
    ".............####...................###....####.............",
    ".............###..................####......###.............",
    ".............###................####........###.............",
    ".............###..............#####.........###.............",
    ".............###.............####...........###.............",
    ".............###...........####.............###.............",
    ".............###.........#####..............###.............",
    ".............###........####................###.............",
    ".............###......####..................###.............",
    ".............####....###...................####.............",
    ".............####..####....................####.............",
    "..............#######.....................####..............",
    "..............#####.......................####..............",
    "..............#####......................####...............",
    "............########....................#####...............",
    "..........####..#####..................#####................",
    ".........####....#####................#####.................",
    ".........##.......######............######..................",
    "...................#######........#######...................",
    "....................####################....................",
    "......................################......................",
    "........................############........................",
    "............................................................",
    "............................................................",
    "............................................................",
};

// A '#' gives 1 and any other character gives 0; row r starts at byte r x 60.
constexpr std::array<std::uint8_t, kLogoWidth * kLogoHeight> make_logo() {
  std::array<std::uint8_t, kLogoWidth * kLogoHeight> m{};
  for (int r = 0; r < kLogoHeight; ++r) {
    for (int c = 0; c < kLogoWidth; ++c) m[r * kLogoWidth + c] = kLogoRows[r][c] == '#' ? 1 : 0;
  }
  return m;
}

constexpr int count_set(const std::array<std::uint8_t, kLogoWidth * kLogoHeight>& m) {
  int n = 0;
  for (std::uint8_t b : m) n += b != 0;
  return n;
}

constexpr auto kLogo = make_logo();
// The header promises 420 set pixels, so a mistyped row fails the build here.
static_assert(count_set(kLogo) == 420);

// Offset of the mark's top-left pixel from the offset given to the stamps.
constexpr int kLogoColumn = 260;

// Writes colour where the mark is set into a picture row_length bytes wide.
void stamp(std::span<std::uint8_t> picture, int row_length, std::uint8_t colour) {
  // Every byte of the mark's rows is written back, as it was or as the colour: a row blends
  // without a branch, in vector code.
  for (int r = 0; r < kLogoHeight; ++r) {
    // The picture span starts at the mark's top-left pixel, so row r lies r x row_length bytes
    // further on.
    std::uint8_t* row = picture.data() + r * row_length;
    const std::uint8_t* mask = kLogo.data() + r * kLogoWidth;
    for (int c = 0; c < kLogoWidth; ++c) row[c] = mask[c] != 0 ? colour : row[c];
  }
  // All 2400 bytes of the mark's rectangle are charged, set or not, because each one is rewritten.
  vpc::work(vpc::Work::effect_pixel, kLogoWidth * kLogoHeight);
}

// Bytes from the mark's first pixel to one past its last: 39 full rows plus 60, e.g. 39 x 420 + 60
// = 16440 in the render buffer and 39 x 320 + 60 = 12540 in a 320-wide picture.
constexpr std::size_t logo_extent(int row_length) {
  return static_cast<std::size_t>((kLogoHeight - 1) * row_length + kLogoWidth);
}

}  // namespace

const std::array<std::uint8_t, kLogoWidth * kLogoHeight> logo_mask = kLogo;

void copy_picture_to_window(std::span<const std::uint8_t> picture) {
  require(picture.size() >= kWindowBytes, "copy_picture_to_window", "picture shorter than 64000 bytes");
  for (int r = 0; r < kWindowHeight; ++r) {
    // Picture row r starts at r x 320; window row r starts at 21050 + r x 420.
    std::copy_n(picture.data() + r * kWindowWidth, kWindowWidth,
                render_buffer + kWindowOffset + r * kRenderWidth);
  }
  vpc::work(vpc::Work::memory_byte, kWindowBytes);
}

void add_to_picture(std::span<std::uint8_t> picture, std::int32_t value) {
  require(picture.size() >= kWindowBytes, "add_to_picture", "picture shorter than 64000 bytes");
  // Only the low 8 bits count and each sum wraps: value 257 adds 1, and -1 adds 255, so 200 + 100
  // stores 44.
  const auto add = static_cast<std::uint8_t>(value);
  for (int i = 0; i < kWindowBytes; ++i) picture[i] = static_cast<std::uint8_t>(picture[i] + add);
  vpc::work(vpc::Work::effect_pixel, kWindowBytes);
}

void toggle_masked_window(std::span<const std::uint8_t> mask) {
  require(mask.size() >= kWindowBytes, "toggle_masked_window", "mask shorter than 64000 bytes");
  for (int r = 0; r < kWindowHeight; ++r) {
    std::uint8_t* row = render_buffer + kWindowOffset + r * kRenderWidth;
    const std::uint8_t* m = mask.data() + r * kWindowWidth;
    for (int c = 0; c < kWindowWidth; ++c) {
      // Adding 128 modulo 256 flips the top bit, so toggling with the same mask twice restores the
      // window.
      if (m[c] != 0) row[c] = static_cast<std::uint8_t>(row[c] + 128);
    }
  }
  vpc::work(vpc::Work::effect_pixel, kWindowBytes);
}

void stamp_mask(std::int32_t offset, std::int32_t colour) {
  // Taken in 64 bits so that a large offset cannot overflow before the check. With offset 0 the
  // mark covers bytes 260 to 16699 of the 126000.
  const std::int64_t first = std::int64_t{offset} + kLogoColumn;
  require(first >= 0 && first + logo_extent(kRenderWidth) <= kRenderBytes, "stamp_mask",
          "mark outside the render buffer");
  stamp(std::span<std::uint8_t>(render_buffer + first, logo_extent(kRenderWidth)), kRenderWidth,
        static_cast<std::uint8_t>(colour));
}

void stamp_mask_block0(std::int32_t colour) {
  // Block 0 is read as a 320-wide picture: the 12540 bytes from byte 260 are taken from vpc::mem
  // as one span.
  stamp(vpc::mem(block_selectors[0], kLogoColumn, logo_extent(kWindowWidth)), kWindowWidth,
        static_cast<std::uint8_t>(colour));
}

}  // namespace xmshow
