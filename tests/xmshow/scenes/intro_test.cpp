// The intro reveal (slide, jolt, fade) and the dissolve, on a virtual machine.
#include "xmshow/scenes/intro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/xmshow/scenes/scene_rig.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/show/picture_slots.h"

namespace {

using namespace xmshow;

// Picture row r holds the value 1 + r mod 250 in every byte, so a screen row names its source.
void fill_rows(std::uint8_t* image) {
  // With 200 rows the values run 1-200 and never wrap, leaving 0 for black.
  for (int r = 0; r < 200; ++r) std::fill_n(image + 320 * r, 320, static_cast<std::uint8_t>(1 + r % 250));
}
// Reads column 7 of the row and subtracts one, so a black row yields -1.
int source_row(const std::vector<std::uint8_t>& screen, int row) { return screen[static_cast<std::size_t>(320 * row + 7)] - 1; }

struct IntroRig : scene_test::Rig {
  IntroRig() {
    fill_rows(slot_images[3]);
    // Every palette byte is i mod 64, so all are nonzero valid DAC values except each multiple of
    // 64, giving the fade something to lower.
    for (int i = 0; i < 768; ++i) slot_palettes[3][i] = static_cast<std::uint8_t>(i % 64);
  }
};

// Offsets 32000 and 64000 are picture rows 100 and 200; the table shows three top rows as picture
// rows 99-101 at screen rows 0-2 and two bottom rows as rows 100-101 at screen rows 199-200.
TEST(IntroSlide, TheFirstStepShowsThreeRowsAboveAndTwoBelow) {
  IntroRig r;
  set_mode13();
  intro_state = {};
  intro_state.top_offset = 32000;
  intro_state.top_rows = 3;
  intro_state.bottom_offset = 64000;
  intro_state.bottom_rows = 2;
  slide_bottom_half();
  slide_top_half();
  // 64320 bytes are 201 rows, so the row past the visible screen is read too.
  const auto s = r.screen(64320);
  const struct {
    int screen_row, picture_row;  // -1: still black
  } rows[] = {{0, 99}, {1, 100}, {2, 101}, {3, -1}, {198, -1}, {199, 100}, {200, 101}};
  for (const auto& c : rows) EXPECT_EQ(source_row(s, c.screen_row), c.picture_row) << "screen row " << c.screen_row;
}

TEST(IntroReveal, TakesItsRetracesLeavesTheHalvesMetAndTheScreenBlack) {
  IntroRig r;
  // The CRTC start address taken at every retrace.
  std::vector<std::uint16_t> starts;
  const std::uint64_t before = r.retraces();
  {
    // The callback records the latched start address at each retrace; the three starts of 320 are
    // the jolt shifting the picture by one row.
    scene_test::RetraceWatch watch(r.m, [&] { starts.push_back(r.m.vga.latched_start()); });
    intro_reveal();
  }
  // 99 slide steps of 2 retraces, 3 of jolt, 64 fade steps of 4.
  EXPECT_EQ(r.retraces() - before, 457u);
  EXPECT_EQ(std::count(starts.begin(), starts.end(), 320), 3);
  EXPECT_EQ(r.m.vga.start_address(), 0);
  const auto s = r.screen(64320);
  // Once the halves have met, screen rows 0-100 show the picture one row ahead and rows 101-199
  // one row behind.
  for (int row = 0; row <= 100; ++row) ASSERT_EQ(source_row(s, row), row + 1) << row;
  for (int row = 101; row <= 199; ++row) ASSERT_EQ(source_row(s, row), row - 1) << row;
  EXPECT_EQ(source_row(s, 200), 199);  // the invisible row 200
  EXPECT_EQ(intro_state.fade_count, 64);
  const auto dac = r.m.vga.dac();
  EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(slot_palettes[3], slot_palettes[3] + 768, [](std::uint8_t b) { return b == 0; }));
}

// A component of 0 stays 0, 1 reaches 0 on the first step, and 63 reaches 0 on step 63 and stays
// there on step 64.
TEST(IntroFade, EachStepLowersEveryNonZeroComponentByOne) {
  IntroRig r;
  set_mode13();
  slot_palettes[3][0] = 63;
  slot_palettes[3][1] = 0;
  slot_palettes[3][2] = 1;
  for (int step = 1; step <= 64; ++step) {
    fade_slot3_palette_step();
    EXPECT_EQ(slot_palettes[3][0], std::max(63 - step, 0)) << step;
    EXPECT_EQ(slot_palettes[3][1], 0) << step;
    EXPECT_EQ(slot_palettes[3][2], 0) << step;
  }
  // The DAC follows the palette, so its first entry has also reached 0.
  EXPECT_EQ(r.m.vga.dac()[0], 0);
}

// A map value m first shows at step 256 - m (255 at step 1, 128 at 128, 1 at 255), and 0 never
// shows, both on the screen and in block 0.
TEST(Dissolve, PixelsAppearInTheStepOfTheirMapValueAndZeroNever) {
  IntroRig r;
  std::fill_n(slot_images[3], 64000, std::uint8_t{77});
  std::fill_n(slot_images[1], 64000, std::uint8_t{0});
  const struct {
    int pixel, map, first_step;  // first_step 0: never copied
  } cases[] = {{0, 255, 1}, {1, 254, 2}, {320, 128, 128}, {63998, 1, 255}, {63999, 0, 0}, {5000, 0, 0}};
  for (const auto& c : cases) slot_images[1][c.pixel] = static_cast<std::uint8_t>(c.map);
  set_mode13();
  // The block is cleared so that pixels not yet shown read 0 there.
  clear_block(block_selectors[0]);
  intro_state.dissolve_threshold = 255;
  for (int step = 1; step <= 255; ++step) {
    dissolve_step();
    const auto s = r.screen();
    for (const auto& c : cases) {
      const bool shown = c.first_step != 0 && step >= c.first_step;
      ASSERT_EQ(s[static_cast<std::size_t>(c.pixel)], shown ? 77 : 0) << "pixel " << c.pixel << " step " << step;
      ASSERT_EQ(r.block(0)[static_cast<std::size_t>(c.pixel)], shown ? 77 : 0);
    }
  }
}

TEST(Dissolve, RunsItsStepsWithoutWaitingAndAnAllZeroMapStaysBlack) {
  IntroRig r;
  std::fill_n(slot_images[3], 64000, std::uint8_t{77});
  std::fill_n(slot_images[1], 64000, std::uint8_t{0});
  const vpc::ns_t start = vpc::now();
  dissolve_in();
  EXPECT_EQ(intro_state.dissolve_steps, 255);
  EXPECT_EQ(intro_state.dissolve_threshold, 0);
  const auto s = r.screen();
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 0; }));
  // 255 shows of 64000 bytes at the window's byte cost, and the compares: no display pacing.
  const double seconds = static_cast<double>(vpc::now() - start) / vpc::kNsPerSecond;
  EXPECT_GT(seconds, 255 * 64000 * 125e-9);
  EXPECT_LT(seconds, 3.0);
  const auto dac = r.m.vga.dac();
  // At the end the DAC holds slot 3's palette unchanged.
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), slot_palettes[3]));
}

}  // namespace
