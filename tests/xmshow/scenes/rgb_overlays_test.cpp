// What is drawn over and into the RGB planes: the captions and the mark on the draw page, the
// distortion effects with the morph and the quadrant flashes, the RGB picture and the flares.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xmshow/scenes/rgb_fixture.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/scenes/distortion.h"
#include "xmshow/scenes/flares.h"
#include "xmshow/scenes/rgb_captions.h"
#include "xmshow/scenes/rgb_overlay.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;
using rgb_test::RgbFixture;

class Overlays : public RgbFixture {
 protected:
  void SetUp() override {
    RgbFixture::SetUp();
    init_rgb_display();
    reset_distortion();
    reset_flares();
    reset_show_state();
  }
  // The pixels of a page that are not 0, as (line, x, colour).
  std::vector<std::array<int, 3>> drawn(std::uint16_t page) const {
    std::vector<std::array<int, 3>> out;
    for (int line = 0; line < 400; ++line)
      for (int x = 0; x < 320; ++x)
        if (const int c = screen(page, line, x)) out.push_back({line, x, c});
    return out;
  }
};

TEST_F(Overlays, EachCaptionIsItsBitmapInWhiteAtItsPlaceOnTheDrawPage) {
  void (*const draw[kCaptionCount])() = {draw_caption_1, draw_caption_2, draw_caption_3, draw_caption_4,
                                         draw_caption_5, draw_caption_6, draw_caption_7};
  for (int n = 1; n <= kCaptionCount; ++n) {
    SCOPED_TRACE("caption " + std::to_string(n));
    init_rgb_display();
    const auto [width, x0] = kCaptionPlaces[n - 1];
    const auto bitmap = caption_bitmap(n);
    ASSERT_EQ(bitmap.size(), static_cast<std::size_t>(30 * width));
    std::vector<std::array<int, 3>> want;
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < width; ++c) {
        const std::uint8_t b = bitmap[static_cast<std::size_t>(r * width + c)];
        ASSERT_TRUE(b == 0 || b == 255);
        if (b == 0) continue;
        ASSERT_LT(x0 + c, 320) << "a set column past the screen's edge";
        want.push_back({330 + r, x0 + c, 255});
      }
    EXPECT_GT(want.size(), 100u);  // words, not a speck
    draw[n - 1]();
    std::sort(want.begin(), want.end());
    EXPECT_EQ(drawn(32000), want);
    EXPECT_TRUE(drawn(0).empty());
  }
}

TEST_F(Overlays, ACaptionDrawsEveryNonZeroByteAndNothingAtX320OrBeyond) {
  // A bitmap of 7s reaching 20 columns past the screen: without the edge test those columns
  // would wrap onto the start of the next scan line.
  const int width = 40, x0 = 300;
  std::vector<std::uint8_t> bitmap(30 * width, 7);
  bitmap[0] = 0;
  draw_caption_bitmap(bitmap, width, x0);
  const auto d = drawn(32000);
  EXPECT_EQ(d.size(), 30u * 20 - 1);
  for (const auto& [line, x, colour] : d) {
    EXPECT_GE(x, 300);
    EXPECT_GE(line, 330);
    EXPECT_LE(line, 359);
    EXPECT_EQ(colour, 255);
  }
  EXPECT_EQ(screen(32000, 330, 300), 0);
}

TEST_F(Overlays, TheMarkCoversTwoScanLinesPerMaskRowInRed) {
  flip_rgb_pages();
  flip_rgb_pages();  // draw page 0
  draw_logo_overlay();
  std::vector<std::array<int, 3>> want;
  for (int r = 0; r < kLogoHeight; ++r)
    for (int line : {2 * r + 1, 2 * r + 2})
      for (int c = 0; c < kLogoWidth; ++c)
        if (logo_mask[static_cast<std::size_t>(r * kLogoWidth + c)]) want.push_back({line, 260 + c, 254});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(drawn(0), want);
  EXPECT_TRUE(drawn(32000).empty());
}


class Distortion : public Overlays {
 protected:
  std::array<int, 3> at(int x, int row) {
    return {plane(kRgbRed, x, row), plane(kRgbGreen, x, row), plane(kRgbBlue, x, row)};
  }
};

TEST_F(Distortion, EachVariantLooksUpTheTexelOfItsMapAtTheScrollAndAdvancesIt) {
  const struct {
    const char* name;
    void (*frame)();
    const distortion_map* map;
    int shift;
    std::array<int, 3> order;  // palette component of the red, green, blue plane
    int su, sv;
  } variants[] = {
      {"distort", rgb_frame_distort, &fixed_map, 0, {2, 0, 1}, 1, 2},
      {"dim fast", rgb_frame_distort_dim_fast, &fixed_map, 1, {0, 1, 2}, 4, 7},
      {"morph", rgb_frame_morph, &morph_map, 0, {0, 1, 2}, 0, 4},
      {"dim", rgb_frame_distort_dim, &fixed_map, 1, {0, 1, 2}, 1, 2},
  };
  for (const auto& v : variants) {
    for (const auto& [du, dv] : {std::pair{0, 0}, std::pair{250, 253}}) {  // the second wraps
      SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(du) + "," + std::to_string(dv));
      reset_distortion();
      scroll_du = static_cast<std::uint8_t>(du);
      scroll_dv = static_cast<std::uint8_t>(dv);
      fill_planes(99);
      v.frame();
      // The morph stepped its map first: the entries are those after the step.
      for (int k = 0; k < kMapEntries; k += 37) {
        const std::uint16_t e = (*v.map)[static_cast<std::size_t>(k)];
        const int texel = effect_texture[static_cast<std::size_t>(256 * (((e >> 8) + dv) & 255) + ((e + du) & 255))];
        const std::array<int, 3> want = {effect_palette[static_cast<std::size_t>(3 * texel + v.order[0])] >> v.shift,
                                         effect_palette[static_cast<std::size_t>(3 * texel + v.order[1])] >> v.shift,
                                         effect_palette[static_cast<std::size_t>(3 * texel + v.order[2])] >> v.shift};
        const int i = k % 160, j = k / 160;
        ASSERT_EQ(at(2 * i, 15 + j), want) << k;
        ASSERT_EQ(at(2 * i + 1, 15 + j), want) << k;
      }
      EXPECT_EQ(at(0, 14), (std::array<int, 3>{99, 99, 99}));  // outside rows 15-114
      EXPECT_EQ(at(319, 115), (std::array<int, 3>{99, 99, 99}));
      EXPECT_EQ(scroll_du, (du + v.su) & 255);
      EXPECT_EQ(scroll_dv, (dv + v.sv) & 255);
    }
  }
}

TEST_F(Distortion, TheMorphingMapStepsEachByteTowardTheTargetAndSettlesOnIt) {
  // Bytes on both sides of their targets, and at the ends of the range: no wrap.
  morph_map[0] = static_cast<std::uint16_t>((morph_target_map[0] & 0xFF00) ^ 0xFF00);  // low byte 0
  int settled_at = -1;
  for (int step = 1; step <= 256; ++step) {
    const distortion_map before = morph_map;
    morph_map_step();
    for (int k = 0; k < kMapEntries; k += 53) {
      for (int shift : {0, 8}) {
        const int b = before[static_cast<std::size_t>(k)] >> shift & 0xFF;
        const int t = morph_target_map[static_cast<std::size_t>(k)] >> shift & 0xFF;
        const int now = morph_map[static_cast<std::size_t>(k)] >> shift & 0xFF;
        ASSERT_EQ(now, b + (b < t) - (b > t)) << k;
      }
    }
    if (settled_at < 0 && morph_map == morph_target_map) settled_at = step;
  }
  EXPECT_GE(settled_at, 1);
  EXPECT_LE(settled_at, 255);
  morph_map_step();
  EXPECT_EQ(morph_map, morph_target_map);
}

TEST_F(Distortion, AQuadrantFlashWhitensItsQuarterForOneFrameAndTheRequestIsCleared) {
  const struct {
    std::uint32_t request;
    int x0, row0;  // the white quarter, or -1 for none
  } cases[] = {{1, 0, 15}, {2, 160, 15}, {3, 0, 65}, {4, 160, 65}, {0, -1, -1}, {5, -1, -1}, {0x95, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    show_state.quadrant_flash = c.request;
    rgb_frame_morph();
    EXPECT_EQ(show_state.quadrant_flash, 0u);
    int white = 0;
    for (int row = 15; row < 115; ++row)
      for (int x = 0; x < 320; ++x) {
        const bool in = c.x0 >= 0 && x >= c.x0 && x < c.x0 + 160 && row >= c.row0 && row < c.row0 + 50;
        const bool is_white = at(x, row) == std::array<int, 3>{63, 63, 63};
        ASSERT_EQ(is_white, in) << x << "," << row;  // the palette has no white of its own
        white += is_white;
      }
    EXPECT_EQ(white, c.x0 >= 0 ? 8000 : 0);
    rgb_frame_morph();  // the next frame's effect covers it
    EXPECT_NE(at(c.x0 >= 0 ? c.x0 : 0, c.x0 >= 0 ? c.row0 : 15), (std::array<int, 3>{63, 63, 63}));
  }
}

TEST(FlareProjection, HandWorkedPointsIn32BitsAndADepthOfZeroTakenAsOne) {
  // With a = b = c = 0 (sine 0, cosine 32767) a Q15 product takes 1 off a positive value and
  // keeps a negative one. 256 x 128 = 32768 needs more than 16 bits.
  const struct {
    point3 p;
    unsigned a, b, c;
    screen_point want;
  } cases[] = {
      {{-220, -40, 0}, 0, 0, 0, {131, 63}},     // d 1900: -56320/1900 = -29, -10240/1900 = -5
      {{130, 40, 40}, 0, 0, 0, {176, 73}},      // x2 128, y2 38, z2 38: 32768/1938 = 16
      {{-220, -40, 0}, 128, 0, 0, {165, 39}},   // a quarter turn about z: x2 39, y2 -220
      {{130, 40, 40}, 0, 128, 0, {176, 63}},    // about x: y2 -39, z2 37
      {{130, 40, 40}, 0, 0, 128, {156, 72}},    // about y: x2 -38, z2 128
      {{3, 0, -1900}, 0, 0, 0, {416, 68}},      // z2 -1900: d 1, x2 1
  };
  for (const auto& c : cases) {
    const screen_point s = q15_project(q15_rotate(c.p, q15_turn_at(c.a, c.b, c.c)), 1900, 160, 68);
    EXPECT_EQ(s.x, c.want.x) << c.p.x << "," << c.p.y << "," << c.p.z << " at " << c.a << c.b << c.c;
    EXPECT_EQ(s.y, c.want.y) << c.p.x << "," << c.p.y << "," << c.p.z << " at " << c.a << c.b << c.c;
  }
  // The built-in points stay on the planes at every angle.
  for (unsigned a = 0; a < 512; a += 10)
    for (unsigned b = 0; b < 512; b += 30) {
      project_flare_points(q15_turn_at(a, b, a * 3));
      for (const screen_point& s : flare_screen) {
        ASSERT_GE(s.x, 126);
        ASSERT_LE(s.x, 194);
        ASSERT_GE(s.y, 34);
        ASSERT_LE(s.y, 102);
      }
    }
}

TEST_F(Overlays, FlareAnglesTurnForwardOrBackByTheSyncAndWrap) {
  const struct {
    std::uint32_t reverse;
    flare_angle_state want;
  } cases[] = {
      {0, {15, 15, 17}},      // from 5, 5, 5: +10, +10, +12
      {1, {507, 15, 505}},    // -10, +10, -12
      {0x10001, {507, 15, 505}},  // read as 16 bits
      {2, {15, 15, 17}},
  };
  for (const auto& c : cases) {
    flare_angles = {5, 5, 5};
    show_state.flare_reverse = c.reverse;
    draw_flares_2();
    EXPECT_EQ(flare_angles.a, c.want.a) << c.reverse;
    EXPECT_EQ(flare_angles.b, c.want.b) << c.reverse;
    EXPECT_EQ(flare_angles.c, c.want.c) << c.reverse;
  }
  // draw_flares_8 from the same angles puts its first two flares where draw_flares_2 did.
  flare_angles = {40, 80, 120};
  draw_flares_2();
  const auto first = flare_screen;
  flare_angles = {40, 80, 120};
  draw_flares_8();
  EXPECT_EQ(flare_screen[0].x, first[0].x);
  EXPECT_EQ(flare_screen[1].y, first[1].y);
}

TEST_F(Distortion, FlaresAddCrosswiseClampAt63AndStayOnThePlanes) {
  fill_planes(50);
  add_flare(0, 0);      // three quarters off the planes, up and left
  add_flare(319, 199);  // and down and right
  // Sprite pixel (q, r) of the first lies at (q - 50, r - 25); its colour's first component
  // went into the green plane, the second into the red, each clamped.
  for (int r = 25; r < 50; ++r)
    for (int q = 50; q < 100; ++q) {
      const std::uint8_t* p = &flare_palette[3u * flare_sprite[static_cast<std::size_t>(100 * r + q)]];
      const std::array<int, 3> want = {std::min(50 + p[1], 63), std::min(50 + p[0], 63), std::min(50 + p[2], 63)};
      ASSERT_EQ(at(q - 50, r - 25), want) << q << "," << r;
    }
  EXPECT_EQ(at(49, 24), (std::array<int, 3>{50, 50, 50}) );  // the sprite's black corner adds nothing
  EXPECT_EQ(at(319, 199), (std::array<int, 3>{63, 63, 63}));  // the core saturates
  EXPECT_EQ(at(160, 100), (std::array<int, 3>{50, 50, 50}));
}

// The sum is taken per byte: a component above 63, a darkening above the component and a plane
// value above 63 must each end as the whole sum clamped at 63 would, and the order must pick
// the components.
TEST_F(Distortion, AnIndexedImageAddsItsComponentsLessTheDarkeningClampedAt63) {
  struct Case {
    int plane, component, darkening;
  };
  const Case cases[] = {{0, 0, 0},    {10, 20, 0},  {40, 30, 0},  {62, 1, 0},  {63, 0, 0},   {0, 63, 0},
                        {0, 255, 0},  {200, 0, 0},  {255, 255, 0}, {10, 20, 5}, {10, 20, 25}, {100, 5, 10},
                        {30, 255, 200}, {0, 64, 1}};
  std::array<std::uint8_t, 768> palette{};
  const std::uint8_t pixel = 7;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(testing::Message() << "plane " << c.plane << ", component " << c.component << ", darkening "
                                    << c.darkening);
    // Component 2 takes the case into the red plane, component 0 (nothing) into green, and
    // component 1 (a third of it) into blue.
    palette[3 * pixel] = 0;
    palette[3 * pixel + 1] = static_cast<std::uint8_t>(c.component / 3);
    palette[3 * pixel + 2] = static_cast<std::uint8_t>(c.component);
    const int x = static_cast<int>(k), row = 40;
    for (int channel : {kRgbRed, kRgbGreen, kRgbBlue}) plane(channel, x, row) = static_cast<std::uint8_t>(c.plane);
    add_indexed_image({&pixel, 1, 1, 1, palette.data()}, x, row, {2, 0, 1}, c.darkening);
    auto sum = [&](int component) { return std::min(c.plane + std::max(component - c.darkening, 0), 63); };
    EXPECT_EQ(at(x, row), (std::array<int, 3>{sum(c.component), sum(0), sum(c.component / 3)}));
    EXPECT_EQ(at(x, row + 1), (std::array<int, 3>{0, 0, 0}));
  }
}

TEST_F(Distortion, ThePictureIsAddedFromColumn10AndRow15AndClearsItsRequest) {
  fill_planes(20);
  show_state.rgb_picture_request = 1;
  add_rgb_picture();
  EXPECT_EQ(show_state.rgb_picture_request, 0u);
  int lit = 0;
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 310; ++i) {
      const std::uint8_t* p = &rgb_picture_palette[3u * rgb_picture[static_cast<std::size_t>(320 * j + i)]];
      const std::array<int, 3> want = {std::min(20 + p[0], 63), std::min(20 + p[1], 63), std::min(20 + p[2], 63)};
      ASSERT_EQ(at(10 + i, 15 + j), want) << i << "," << j;
      lit += p[0] + p[1] + p[2] > 0;
    }
  EXPECT_GT(lit, 10000);  // the discs
  for (int x = 0; x < 10; ++x) EXPECT_EQ(at(x, 50), (std::array<int, 3>{20, 20, 20}));
  EXPECT_EQ(at(100, 14), (std::array<int, 3>{20, 20, 20}));
  EXPECT_EQ(at(100, 115), (std::array<int, 3>{20, 20, 20}));
}

}  // namespace
