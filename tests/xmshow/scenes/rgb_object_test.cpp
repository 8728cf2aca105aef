// The flat-shaded ring and the still pictures: the triangle filler's rows, the fade's floors,
// the depth order, a frame's background and mode, and the two picture routines.
#include "xmshow/scenes/rgb_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xmshow/scenes/rgb_fixture.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"
#include "xmshow/scenes/picture_display.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;
using rgb_test::RgbFixture;

class RgbObject : public RgbFixture {
 protected:
  void SetUp() override {
    RgbFixture::SetUp();
    init_rgb_display();
    reset_rgb_object();
    reset_show_state();
  }
  // Each row's filled columns as (first, last), from the red plane; rows with none left out.
  std::vector<std::array<int, 3>> rows_filled(std::uint8_t colour) {
    std::vector<std::array<int, 3>> out;
    for (int row = 0; row < 200; ++row) {
      int first = -1, last = -1;
      for (int x = 0; x < 320; ++x)
        if (plane(kRgbRed, x, row) == colour) {
          if (first < 0) first = x;
          last = x;
          EXPECT_EQ(plane(kRgbGreen, x, row), colour);
          EXPECT_EQ(plane(kRgbBlue, x, row), colour);
        }
      if (first >= 0) out.push_back({row, first, last});
    }
    return out;
  }
};

TEST_F(RgbObject, TrianglesFillTheRowsTheirEdgesStepThrough) {
  using rows = std::vector<std::array<int, 3>>;
  const struct {
    const char* name;
    rgb_triangle t;
    rows want;  // (row, first x, last x)
  } cases[] = {
      {"flat: one pixel at the first vertex", {{30, 10, 50}, {7, 7, 7}, 40}, {{7, 30, 30}}},
      {"three equal vertices", {{9, 9, 9}, {9, 9, 9}, 40}, {{9, 9, 9}}},
      {"no lower part", {{12, 10, 10}, {12, 12, 10}, 40}, {{10, 10, 10}, {11, 10, 11}, {12, 10, 12}}},
      // The short edge keeps the x it reached past the middle vertex: row 3 reaches x 5.
      {"lower part", {{0, 0, 4}, {4, 0, 2}, 40}, {{0, 0, 0}, {1, 0, 1}, {2, 0, 3}, {3, 0, 5}, {4, 0, 4}}},
      {"clipped at the right and bottom", {{318, 318, 330}, {197, 203, 197}, 40},
       {{197, 318, 318}, {198, 318, 319}, {199, 318, 319}}},
      {"above the planes (y as unsigned)", {{5, 5, 8}, {65533, 65535, 65535}, 40}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill_planes(0);
    fill_triangle_rgb(c.t);
    EXPECT_EQ(rows_filled(40), c.want);
    EXPECT_TRUE(vpc::interrupts_enabled());
  }
}

TEST_F(RgbObject, TheFadeTakes4FromRed5And6FromGreenAndBlueAndFloorsAt0) {
  const struct {
    int value, red, even, odd;  // what red, and green or blue at even and odd x, become
  } cases[] = {{63, 59, 58, 57}, {10, 6, 5, 4}, {6, 2, 1, 0}, {5, 1, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    fill_planes(static_cast<std::uint8_t>(c.value));
    fade_rgb_planes();
    EXPECT_EQ(plane(kRgbRed, 100, 10), c.red) << c.value;
    EXPECT_EQ(plane(kRgbRed, 101, 149), c.red) << c.value;
    for (int channel : {kRgbGreen, kRgbBlue}) {
      EXPECT_EQ(plane(channel, 100, 10), c.even) << c.value;
      EXPECT_EQ(plane(channel, 101, 10), c.odd) << c.value;
    }
    EXPECT_EQ(plane(kRgbBlue, 101, 150), c.value);  // rows 150 on are left
  }
}

TEST_F(RgbObject, FacesAreSortedLargestKeyFirstAndLaterFacesFirstAmongEqualKeys) {
  ring_turned = {};
  sort_ring_faces();
  for (int k = 0; k < kRingFaces; ++k) EXPECT_EQ(sorted_faces[static_cast<std::size_t>(k)], 127 - k);
  // Vertex 0 farther back: the faces that use it (0, 126, 127) come first, the later first.
  ring_turned[0].z = 100;
  sort_ring_faces();
  EXPECT_EQ(sorted_faces[0], 127);
  EXPECT_EQ(sorted_faces[1], 126);
  EXPECT_EQ(sorted_faces[2], 0);
  EXPECT_EQ(sorted_faces[3], 125);
  EXPECT_EQ(sorted_keys[0], 100);
}

TEST_F(RgbObject, AFrameDrawsTheRingInGreysAndTheBackgroundOnlyOnItsModeFrame) {
  // Columns 10-39 lie clear of the ring and its sprites: there only the background shows.
  const auto background_sum = [&] {
    int sum = 0;
    for (int row = 15; row < 115; ++row)
      for (int x = 10; x < 40; ++x) sum += plane(kRgbRed, x, row) + plane(kRgbGreen, x, row) + plane(kRgbBlue, x, row);
    return sum;
  };
  object_rgb_frame();
  EXPECT_EQ(background_sum(), 0);
  EXPECT_EQ(object_angles.a, 4);
  EXPECT_EQ(object_angles.c, 4);
  int grey = 0;
  for (int row = 0; row < 150; ++row)
    for (int x = 0; x < 320; ++x) {
      const int r = plane(kRgbRed, x, row);
      ASSERT_LE(r, 63);
      grey += r >= 26 && r <= 58;  // face colours 30-62 less the fade
    }
  EXPECT_GT(grey, 2000);

  show_state.rgb_object_mode = 1;
  object_rgb_frame();
  EXPECT_EQ(show_state.rgb_object_mode, 0u);
  const int added = background_sum();
  EXPECT_GT(added, 10000);
  object_rgb_frame();  // the picture is not added again: it only fades
  EXPECT_LT(background_sum(), added);
  for (int k = 0; k < 14; ++k) object_rgb_frame();  // 63 fades out in 16 frames
  EXPECT_EQ(background_sum(), 0);
}

// The background's floor (picture rows 44-99 under the horizon) is a grid seen in perspective:
// a line along the floor lights a row or two, never a band; the lines that run toward the
// horizon converge, so the gaps between them widen from the horizon down; and the lines along
// the floor come closer together toward the horizon.
TEST(RgbObjectBackground, TheFloorIsAGridThatConvergesOnTheHorizon) {
  const auto is_grid = [](int x, int row) { return object_background[static_cast<std::size_t>(320 * row + x)] / 64 == 2; };
  std::vector<int> lines;  // rows where a line along the floor starts
  int lit_run = 0;         // rows in a row lit from side to side
  double previous_gap = 0;
  for (int row = 44; row < 100; ++row) {
    std::vector<int> starts;  // where the lines toward the horizon cross the row
    int count = 0;
    for (int x = 0; x < 310; ++x) {
      count += is_grid(x, row);
      if (is_grid(x, row) && (x == 0 || !is_grid(x - 1, row))) starts.push_back(x);
    }
    if (count > 310 / 2) {
      if (lit_run++ == 0) lines.push_back(row);
      ASSERT_LE(lit_run, 2) << "rows to " << row << " are a solid band";
      continue;
    }
    lit_run = 0;
    if (starts.size() < 8) continue;  // far off, where the lines fade out
    std::vector<int> gaps;
    for (std::size_t k = 1; k < starts.size(); ++k) gaps.push_back(starts[k] - starts[k - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    const double gap = gaps[gaps.size() / 2];
    EXPECT_GE(gap, previous_gap) << "row " << row;
    previous_gap = gap;
  }
  EXPECT_GE(previous_gap, 12);  // at the bottom the lines stand well apart
  ASSERT_GE(lines.size(), 4u);
  for (std::size_t k = 2; k < lines.size(); ++k)
    EXPECT_GE(lines[k] - lines[k - 1], lines[k - 1] - lines[k - 2]) << "line at row " << lines[k];
}

using PictureDisplay = RgbFixture;

TEST_F(PictureDisplay, RgbPictureShowsRows31To163OnPageZeroAndLeavesTheOtherPageBlack) {
  init_rgb_display();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) slot_images[0][320 * y + x] = static_cast<std::uint8_t>(y == 30 || y == 164 ? 9 : (x + y) % 8);
  for (int k = 0; k < 256; ++k) {
    slot_palettes[0][3 * k] = static_cast<std::uint8_t>(k % 8 * 8);
    slot_palettes[0][3 * k + 1] = static_cast<std::uint8_t>(63 - k % 8);
    slot_palettes[0][3 * k + 2] = static_cast<std::uint8_t>(k == 9 ? 63 : 1);
  }
  const rgb_page_state pages = rgb_pages;
  show_picture_rgb();
  EXPECT_EQ(machine.vga.start_address(), 0);
  EXPECT_EQ(rgb_pages.draw_page, pages.draw_page);
  for (int r = 0; r < 133; ++r)
    for (int x = 0; x < 320; x += 3) {
      const int c = (x + 31 + r) % 8, d = x & 1;
      ASSERT_EQ(screen(0, 3 * r + d, x), c * 8) << x << "," << r;
      ASSERT_EQ(screen(0, 3 * r + d + 1, x), 64 + 63 - c) << x << "," << r;
      ASSERT_EQ(screen(0, 3 * r + d + 2, x), 128 + 1) << x << "," << r;  // never row 30's or 164's 63
      ASSERT_EQ(screen(32000, 3 * r + d, x), 0);
    }
  EXPECT_EQ(std::count(xmshow::rgb_plane(0).begin(), xmshow::rgb_plane(0).end(), 0), kRgbPlaneBytes);
}

TEST_F(PictureDisplay, TheFadeComesDownFromWhiteToEachComponentAndStopsThere) {
  reset_picture_display();
  const int targets[] = {63, 0, 1, 30, 62};
  for (int i = 0; i < 768; ++i) slot_palettes[0][i] = static_cast<std::uint8_t>(targets[i % 5]);
  for (int step = 1; step <= 64; ++step) {
    fade_step();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(fade_palette[static_cast<std::size_t>(i)], std::max(63 - step, targets[i])) << step;
  }
  EXPECT_TRUE(std::equal(fade_palette.begin(), fade_palette.end(), slot_palettes[0]));
  EXPECT_EQ(machine.vga.dac()[1], 0);
}

TEST_F(PictureDisplay, TheFadeInShowsThePictureInItsOwnColoursAfter63Retraces) {
  reset_picture_display();
  for (int i = 0; i < 64000; ++i) slot_images[0][i] = static_cast<std::uint8_t>(i % 251);
  for (int i = 0; i < 768; ++i) slot_palettes[0][i] = static_cast<std::uint8_t>(i % 64);
  const vpc::ns_t start = machine.now();
  const std::uint64_t retraces = machine.vga.retrace_count();
  show_picture_fade_in();
  EXPECT_GE(machine.vga.retrace_count() - retraces, 63u);  // and one during the copy, perhaps
  EXPECT_LE(machine.vga.retrace_count() - retraces, 64u);
  EXPECT_LT(machine.now() - start, vpc::kNsPerSecond);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(machine.vga.dac()[static_cast<std::size_t>(i)], i % 64) << i;
  std::vector<std::uint8_t> screen(64000);
  vpc::vga_read_block(screen.data(), 0, 64000);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), slot_images[0]));
  // A second fade in the same run starts from where the first ended.
  show_picture_fade_in();
  for (int i = 0; i < 768; ++i) ASSERT_EQ(fade_palette[static_cast<std::size_t>(i)], i % 64);
}

}  // namespace
