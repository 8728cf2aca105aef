// The two-light bump map: the lighting on hand-made height maps, the black border, the paths
// and the light jump.
#include "xmshow/scenes/bump.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xmshow/scenes/scene_rig.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;

std::uint8_t colour(int sum) { return static_cast<std::uint8_t>(brightness_curve[static_cast<std::size_t>(sum)]); }
std::uint8_t at(int x, int y) { return bump_frame_buffer[static_cast<std::size_t>(320 * y + x)]; }

struct BumpRig : scene_test::Rig {
  BumpRig() {
    std::fill_n(slot_images[0], 64000, std::uint8_t{90});  // flat
  }
};

TEST(BumpLighting, AFlatMapLightsASquareAroundEachLight) {
  BumpRig r;
  bump_state.light_1 = {100, 80};
  bump_state.light_2 = {-400, -400};  // reaches nothing
  light_bump_frame();
  // Frame pixel (x, y) is lit with dx = x - Lx, dy = y + 1 - Ly.
  const struct {
    int x, y, sum;
  } cases[] = {
      {100, 79, 256},                      // at the light
      {110, 79, (118 * 128) >> 6},         // 10 to the right
      {100, 49, (128 * 98) >> 6},          // 30 above
      {227, 79, (1 * 128) >> 6},           // 127 to the right: the square's last column
      {228, 79, 0},                        // 128: outside it
      {300, 190, 0},                       // no light reaches: curve entry 0, not black
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), colour(c.sum)) << c.x << "," << c.y;
  EXPECT_EQ(colour(0), 24);
  // Both lights on one point: twice one light's value.
  bump_state.light_2 = bump_state.light_1;
  light_bump_frame();
  EXPECT_EQ(at(100, 79), colour(512));
  EXPECT_EQ(colour(512), 254);
}

// Every lit pixel of a rough relief under two overlapping lights, against the lighting written
// out pixel by pixel in plain integers.
TEST(BumpLighting, EveryPixelOfARoughReliefMatchesTheLightingWorkedOutDirectly) {
  BumpRig r;
  std::uint32_t seed = 7;
  for (int i = 0; i < 64000; ++i) slot_images[0][i] = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  bump_state.light_1 = {120, 90};
  bump_state.light_2 = {180, 110};
  light_bump_frame();
  auto h = [](int x, int y) { return int{slot_images[0][320 * y + x]}; };
  auto light = [](int t, int u) { return (std::max(128 - std::abs(t), 0) * std::max(128 - std::abs(u), 0)) >> 6; };
  for (int fy = 0; fy < 198; ++fy)
    for (int fx = 1; fx <= 316; ++fx) {
      const int x = fx + 1, y = fy + 1;
      const int gx = h(x - 1, y) - h(x + 1, y), gy = h(x, y - 1) - h(x, y + 1);
      const int sum = light(gx - (fx - 120), gy - (y - 90)) + light(gx - (fx - 180), gy - (y - 110));
      ASSERT_EQ(at(fx, fy), colour(sum)) << fx << "," << fy;
    }
}

// Columns 0 and 317-319 are never written (zero from the start); rows 198-199 are cleared.
TEST(BumpLighting, TheBorderStaysBlackAndSlopesFacingTheLightAreBrighter) {
  BumpRig r;
  std::fill(bump_frame_buffer.begin() + 198 * 320, bump_frame_buffer.end(), std::uint8_t{200});
  // A ridge: height rises toward x = 150 and falls after it.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) slot_images[0][320 * y + x] = static_cast<std::uint8_t>(200 - 2 * std::abs(x - 150));
  bump_state.light_1 = {150, 100};
  bump_state.light_2 = {-400, -400};
  light_bump_frame();
  for (int y = 0; y < 200; ++y) {
    for (const int x : {0, 317, 318, 319}) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    if (y >= 198) {
      for (int x = 0; x < 320; ++x) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    }
  }
  // gx = h(x-1) - h(x+1) is -4 left of the ridge, so the light peaks 4 pixels left of it.
  EXPECT_EQ(at(146, 99), colour(256));
  EXPECT_EQ(at(150, 99), colour((124 * 128) >> 6));
  EXPECT_LT(at(150, 99), at(146, 99));
}

TEST(BumpFrame, LightsStepAlongTheirPathsAndWrap) {
  BumpRig r;
  init_bump();
  EXPECT_EQ(bump_state.light_1.x, light_path_1[0].x);
  EXPECT_EQ(bump_state.light_2.y, light_path_2[0].y);
  bump_state.index_1 = 298;
  bump_state.index_2 = 98;
  bump_frame();
  EXPECT_EQ(bump_state.index_1, 299u);
  EXPECT_EQ(bump_state.index_2, 99u);
  bump_frame();
  EXPECT_EQ(bump_state.index_1, 0u);
  EXPECT_EQ(bump_state.index_2, 0u);
  EXPECT_EQ(bump_state.light_1.x, light_path_1[0].x);
  EXPECT_EQ(bump_state.light_2.x, light_path_2[0].x);
  // A jump request at these positions waits for the jump variant.
  show_state.light_jump = 1;
  bump_frame();
  EXPECT_EQ(show_state.light_jump, 1u);
  // The frame reached the screen.
  const auto s = r.screen();
  EXPECT_TRUE(std::equal(s.begin(), s.end(), bump_frame_buffer.begin()));
}

TEST(BumpFrameJump, JumpsThirtyOnAndWrapsAtTheEndOfPathThree) {
  const struct {
    std::uint32_t before;
    std::uint32_t jump;
    std::uint32_t after;
  } cases[] = {
      {10, 1, 41}, {43, 1, 74}, {44, 1, 0}, {74, 1, 1}, {10, 0, 11}, {73, 0, 74},
      {74, 0, 0},  {200, 0, 0}, {200, 1, 1}, {10, 2, 11},  // only the value 1 jumps
      {10, 0x10001, 41},                                    // read as 16 bits
  };
  for (const auto& c : cases) {
    BumpRig r;
    bump_state.index_1 = c.before;
    show_state.light_jump = c.jump;
    bump_frame_jump();
    EXPECT_EQ(bump_state.index_1, c.after) << c.before << " jump " << c.jump;
    EXPECT_EQ(show_state.light_jump, 0u);
    EXPECT_EQ(bump_state.light_1.x, light_path_3[c.after].x);
    EXPECT_EQ(bump_state.light_2.y, light_path_3[c.after].y);
  }
}

TEST(BumpData, PathsKeepToTheirRangesAndTheCurveNeverFalls) {
  for (const light_point& p : light_path_1) {
    EXPECT_TRUE(p.x >= 8 && p.x <= 312 && p.y >= 23 && p.y <= 177) << p.x << "," << p.y;
  }
  for (const light_point& p : light_path_2) {
    EXPECT_TRUE(p.x >= 65 && p.x <= 255 && p.y >= 11 && p.y <= 189) << p.x << "," << p.y;
  }
  const struct {
    int at, value;
  } anchors[] = {{0, 24},    {32, 44},   {64, 72},   {96, 107},  {128, 144}, {192, 196},
                 {256, 222}, {384, 245}, {448, 250}, {497, 254}, {512, 254}};
  for (const auto& a : anchors) EXPECT_EQ(brightness_curve[static_cast<std::size_t>(a.at)], a.value) << a.at;
  EXPECT_TRUE(std::is_sorted(brightness_curve.begin(), brightness_curve.end()));
}

}  // namespace
