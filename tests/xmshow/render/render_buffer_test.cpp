/*
 * Tests the render buffer and the window inside it: the logo mask and the stamp routines that
 * write it, the picture routines that add to, copy into and toggle the window, and, under the
 * Screen fixture with a machine in mode 13, present_renderbuf, which shows the window on the VGA
 * screen and clears the buffer. The window starts at kWindowOffset and its rows lie kRenderWidth
 * apart, while a picture and the screen use rows of 320, so every test converts between the two.
 */
#include "xmshow/render/render_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "tests/xmshow/render/test_mesh.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/show/dos_blocks.h"

namespace {

using namespace xmshow;

void clear_buffer(std::uint8_t value = 0) {
  std::fill(std::begin(render_buffer), std::end(render_buffer), value);
}

// Window pixel (c, r) in the buffer; rows are kRenderWidth apart, not 320.
std::uint8_t& window(int c, int r) { return render_buffer[kWindowOffset + r * kRenderWidth + c]; }

TEST(LogoMask, HasExactly420SetBytesOfValueOne) {
  EXPECT_EQ(std::count(logo_mask.begin(), logo_mask.end(), 1), 420);
  // 2400 bytes form the 60 x 40 mark that the stamp tests find at 310-369 by 50-89.
  EXPECT_EQ(std::count(logo_mask.begin(), logo_mask.end(), 0), 2400 - 420);
}

TEST(StampMask, WritesExactlyTheMarkInTheTopRightOfTheWindow) {
  clear_buffer(7);
  // Only mask bytes of 1 are written, with the given colour; every other buffer byte keeps its 7.
  stamp_mask(kWindowOffset, 255);
  int changed = 0;
  for (int i = 0; i < kRenderBytes; ++i) {
    if (render_buffer[i] == 7) continue;
    ++changed;
    const int x = i % kRenderWidth, y = i / kRenderWidth;
    ASSERT_TRUE(x >= 310 && x <= 369 && y >= 50 && y <= 89) << x << "," << y;
    EXPECT_EQ(render_buffer[i], 255);
    EXPECT_EQ(logo_mask[(y - 50) * kLogoWidth + (x - 310)], 1) << x << "," << y;
  }
  EXPECT_EQ(changed, 420);
  EXPECT_THROW(stamp_mask(kRenderBytes - 100, 1), vpc::Fault);  // would leave the buffer
  EXPECT_THROW(stamp_mask(-261, 1), vpc::Fault);
}

TEST(PictureRoutines, AddWrapsAndOnlyTheLowByteCounts) {
  // 128 and 384 share the low byte 128, so both must give the same picture.
  for (const std::int32_t value : {128, 384}) {
    std::vector<std::uint8_t> picture(kWindowBytes, 0);
    picture[1] = 127;
    picture[2] = 200;
    picture[63999] = 1;
    add_to_picture(picture, value);
    EXPECT_EQ(picture[0], 128) << value;
    EXPECT_EQ(picture[1], 255) << value;
    EXPECT_EQ(picture[2], 72) << value;
    EXPECT_EQ(picture[63999], 129) << value;
  }
}

TEST(PictureRoutines, CopyFillsTheWindowRowByRowAndNothingElse) {
  clear_buffer(0);
  std::vector<std::uint8_t> picture(kWindowBytes);
  // Values run from 1 to 250 and are never 0, so counting zeros afterwards shows that nothing
  // outside the window changed.
  for (int i = 0; i < kWindowBytes; ++i) picture[i] = static_cast<std::uint8_t>(1 + (i * 7) % 250);
  copy_picture_to_window(picture);
  for (int r = 0; r < kWindowHeight; ++r) {
    for (int c = 0; c < kWindowWidth; ++c) ASSERT_EQ(window(c, r), picture[r * 320 + c]) << c << "," << r;
  }
  EXPECT_EQ(std::count(std::begin(render_buffer), std::end(render_buffer), 0), kRenderBytes - kWindowBytes);
}

TEST(PictureRoutines, ToggleFlipsOnlyMaskedWindowPixels) {
  clear_buffer(0);
  std::vector<std::uint8_t> picture(kWindowBytes);
  // The uint8 values wrap, repeating every 256 pixels.
  std::iota(picture.begin(), picture.end(), std::uint8_t{0});
  copy_picture_to_window(picture);
  std::vector<std::uint8_t> before(std::begin(render_buffer), std::end(render_buffer));

  toggle_masked_window(std::vector<std::uint8_t>(kWindowBytes, 0));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), render_buffer));

  std::vector<std::uint8_t> mask(kWindowBytes, 0);
  mask[0] = 1;
  // Any nonzero mask byte toggles, 1 or 200 alike.
  mask[320 * 199 + 319] = 200;
  toggle_masked_window(mask);
  EXPECT_EQ(window(0, 0), 128);
  EXPECT_EQ(window(319, 199), static_cast<std::uint8_t>(picture[63999] + 128));
  EXPECT_EQ(window(1, 0), picture[1]);
  // Adding 128 twice wraps back to the original byte, so a second toggle restores the buffer.
  toggle_masked_window(mask);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), render_buffer));
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(block_selectors), std::end(block_selectors), std::uint16_t{0});
    // Block 0 is made for the block-zero stamp test; mode 13 is set before the screen is read.
    block_selectors[0] = render_test::make_block(machine);
    clear_buffer(0);
    set_mode13();
  }
  std::vector<std::uint8_t> screen() {
    std::vector<std::uint8_t> s(kWindowBytes);
    // Reads the 64000 bytes of screen memory from offset 0.
    vpc::vga_read_block(s.data(), 0, kWindowBytes);
    return s;
  }
  vpc::Machine machine;
};

TEST_F(Screen, PresentShowsTheWindowAndClearsTheWholeBuffer) {
  // Values 1-200 are never 0, so the all-zero count afterwards proves every byte was cleared.
  for (int i = 0; i < kRenderBytes; ++i) render_buffer[i] = static_cast<std::uint8_t>(1 + i % 200);
  const std::vector<std::uint8_t> before(std::begin(render_buffer), std::end(render_buffer));
  present_renderbuf();
  const auto s = screen();
  for (int r = 0; r < kWindowHeight; ++r) {
    for (int c = 0; c < kWindowWidth; ++c) {
      ASSERT_EQ(s[r * 320 + c], before[kWindowOffset + r * kRenderWidth + c]) << c << "," << r;
    }
  }
  EXPECT_EQ(std::count(std::begin(render_buffer), std::end(render_buffer), 0), kRenderBytes);
}

TEST_F(Screen, TriangleReachingIntoTheMarginShowsOnlyItsWindowPart) {
  // A triangle from the margin's top-left corner into the window: buffer columns 10-149, rows
  // 10-149, in one colour.
  const std::vector<std::uint8_t> texture(kTextureBytes, 9);
  draw_triangle({render_buffer, kRenderWidth, kRenderWidth, kRenderHeight}, texture.data(),
                {10, 10, 0, 0}, {10, 150, 0, 0}, {150, 10, 0, 0});
  // Pixel (20, 20) lies in the margin and must not reach the screen.
  ASSERT_EQ(render_buffer[20 * kRenderWidth + 20], 9);  // in the margin
  present_renderbuf();
  const auto s = screen();
  int shown = 0;
  for (int r = 0; r < kWindowHeight; ++r) {
    for (int c = 0; c < kWindowWidth; ++c) {
      // Buffer pixel (50 + c, 50 + r) lies in the triangle when its column x holds row y:
      // rows 10 to 159 - x.
      const int x = 50 + c, y = 50 + r;
      const bool inside = x <= 149 && y <= 159 - x;
      EXPECT_EQ(s[r * 320 + c], inside ? 9 : 0) << c << "," << r;
      shown += inside;
    }
  }
  EXPECT_GT(shown, 0);
}

TEST_F(Screen, StampIntoBlockZeroUsesRowsOf320) {
  auto block = vpc::mem(block_selectors[0], 0, kBlockBytes);
  std::fill(block.begin(), block.end(), std::uint8_t{3});
  stamp_mask_block0(0x1FE);  // low 8 bits: 254
  int changed = 0;
  for (int i = 0; i < 65536; ++i) {
    if (block[i] == 3) continue;
    ++changed;
    const int x = i % 320, y = i / 320;
    // A 320-wide block puts the 60-column mark at columns 260-319 of rows 0-39.
    ASSERT_TRUE(x >= 260 && y < 40) << x << "," << y;
    EXPECT_EQ(block[i], 254);
    EXPECT_EQ(logo_mask[y * kLogoWidth + (x - 260)], 1);
  }
  EXPECT_EQ(changed, 420);
}

}  // namespace
