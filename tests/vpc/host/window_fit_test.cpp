// The window's size for each scale on displays of several sizes, and the averaging that shrinks
// a picture larger than the window.
#include "vpc/host/window_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vpc::host {
namespace {

TEST(WindowFit, TakesTheLargestScaleThatFits) {
  const struct {
    int requested, usable_w, usable_h;
    int frame_w, frame_h;  // the window's frame: borders across, title bar and borders down
    WindowSize want;
  } cases[] = {
      {3, 1920, 1040, 0, 0, {960, 720, 3}},    // fits as asked
      {5, 1280, 984, 0, 0, {1280, 960, 4}},    // 1600x1200 does not: 4 is the largest that does
      {5, 1280, 1024, 0, 0, {1280, 960, 4}},
      {16, 1024, 768, 0, 0, {960, 720, 3}},
      {4, 1366, 728, 0, 0, {960, 720, 3}},     // a wide screen: the height decides
      {2, 640, 480, 0, 0, {640, 480, 2}},      // exactly the usable area
      {2, 639, 480, 0, 0, {320, 240, 1}},
      {1, 320, 240, 0, 0, {320, 240, 1}},
      {3, 300, 400, 0, 0, {300, 225, 0}},      // not even 320x240: the largest 4:3 area
      {1, 400, 200, 0, 0, {266, 199, 0}},
      {3, 0, 0, 0, 0, {960, 720, 3}},          // no usable area known: as asked
      // The frame counts: 1366x768 with a 32-line panel leaves 736 lines, 720 and a 30-line
      // title bar do not fit in them, 480 do.
      {3, 1366, 736, 2, 32, {640, 480, 2}},
      {3, 1366, 736, 2, 16, {960, 720, 3}},    // a thin frame: exactly the usable height
      {3, 1366, 736, 2, 17, {640, 480, 2}},
      {3, 961, 800, 2, 30, {640, 480, 2}},     // the borders across decide
      {1, 330, 260, 10, 30, {306, 229, 0}},    // not even 320x240 inside the frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.requested) + " on " + std::to_string(c.usable_w) + "x" + std::to_string(c.usable_h) +
                 " with a frame of " + std::to_string(c.frame_w) + "x" + std::to_string(c.frame_h));
    const WindowSize got = fit_window(c.requested, c.usable_w, c.usable_h, c.frame_w, c.frame_h);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
    EXPECT_EQ(got.scale, c.want.scale);
    if (c.usable_w > 0) {
      EXPECT_LE(got.width + c.frame_w, c.usable_w);
      EXPECT_LE(got.height + c.frame_h, c.usable_h);
    }
  }
}

TEST(WindowFit, TheNoteSaysWhatTheWindowGotAndWhy) {
  EXPECT_EQ(fit_note(3, 1920, 1040, 0, 0, fit_window(3, 1920, 1040)), "");
  EXPECT_EQ(fit_note(5, 1024, 768, 0, 0, fit_window(5, 1024, 768)),
            "--scale 5 does not fit the screen's usable 1024x768; the window is 960x720 (--scale 3)");
  EXPECT_EQ(fit_note(3, 1366, 736, 2, 32, fit_window(3, 1366, 736, 2, 32)),
            "--scale 3 does not fit the screen's usable 1366x736 with the window's frame (2 px across, 32 px down); the "
            "window is 640x480 (--scale 2)");
  EXPECT_EQ(fit_note(1, 300, 400, 0, 0, fit_window(1, 300, 400)),
            "not even 320x240 fits the screen's usable 300x400; the window is 300x225");
}

TEST(WindowFit, PictureAreaIsTheLargestCentred4By3) {
  const Rect wide = picture_area(1000, 600);
  EXPECT_EQ(wide.w, 800);
  EXPECT_EQ(wide.h, 600);
  EXPECT_EQ(wide.x, 100);
  EXPECT_EQ(wide.y, 0);
  const Rect tall = picture_area(320, 400);
  EXPECT_EQ(tall.w, 320);
  EXPECT_EQ(tall.h, 240);
  EXPECT_EQ(tall.y, 80);
  EXPECT_TRUE(shrinks(720, 400, 320, 240));
  EXPECT_TRUE(shrinks(320, 400, 320, 240));
  EXPECT_FALSE(shrinks(320, 200, 960, 720));
  EXPECT_FALSE(shrinks(640, 480, 640, 480));
}

std::vector<std::uint8_t> picture(int w, int h, std::uint8_t value) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, value);
}

// 720x400 text into 320x240: a one-pixel vertical stroke (the stem of a "t") lands in every
// output row at a quarter to a half of its brightness; taking the nearest pixel would lose it
// in most columns it could fall into. A flat colour stays exactly that colour.
TEST(WindowFit, ShrinkingAveragesSoThinStrokesStay) {
  for (int column = 0; column < 9; ++column) {
    auto pic = picture(720, 400, 0);
    for (int y = 0; y < 400; ++y)
      for (int c = 0; c < 3; ++c) pic[(static_cast<std::size_t>(y) * 720 + 360 + column) * 3 + c] = 255;
    const auto out = shrink_box(pic.data(), 720, 400, 320, 240);
    ASSERT_EQ(out.size(), 320u * 240u * 3u);
    int lit_columns = 0, max_value = 0;
    for (int x = 0; x < 320; ++x) {
      int v = out[(120 * 320 + x) * 3];
      lit_columns += v > 0;
      max_value = std::max(max_value, v);
    }
    EXPECT_GE(lit_columns, 1) << column;
    EXPECT_LE(lit_columns, 2) << column;
    EXPECT_GE(max_value, 255 * 1 / 2.25 / 2) << column;  // at least half its share of one output pixel
    // Every output row shows the stroke the same way (the source is the same in every row).
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) EXPECT_EQ(out[(y * 320 + x) * 3], out[(120 * 320 + x) * 3]) << x << "," << y;
  }
  const auto flat = picture(720, 400, 0x5A);
  for (std::uint8_t v : shrink_box(flat.data(), 720, 400, 320, 240)) ASSERT_EQ(v, 0x5A);
  // Halving exactly averages 2x2 blocks.
  const std::uint8_t two_by_two[] = {0, 0, 0, 100, 100, 100, 200, 200, 200, 255, 255, 255};
  EXPECT_EQ(shrink_box(two_by_two, 2, 2, 1, 1), (std::vector<std::uint8_t>{139, 139, 139}));
}

}  // namespace
}  // namespace vpc::host
