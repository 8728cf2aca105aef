// The music's sync commands as on_music_sync applies them to show_state, and the frame tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "xmshow/show/show.h"

namespace {

using xmshow::show_state;
using xmshow::show_state_record;

// Each test starts from the state that reset_show_state() leaves, and every sync call passes the
// same second and third arguments, 7 and 9, so only the sync value differs between calls.
class SyncTest : public ::testing::Test {
 protected:
  // Resets the one shared show_state before each test, so nothing a test sets carries into the
  // next; FrameTickCountsOneAndStateStartsAtZero relies on this reset leaving every byte zero.
  void SetUp() override { xmshow::reset_show_state(); }
  static void sync(std::uint32_t v) { xmshow::on_music_sync(v, 7, 9); }
};

// Compares every byte of the two records, so a change to any field fails the check, including a
// field that a case does not name.
bool same(const show_state_record& a, const show_state_record& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each case pairs a sync value with a lambda that makes the expected change on a copy of the start
// state; the letters 'b' to 'h' are the ASCII codes 0x62, 0x63 and 0x65 to 0x68 listed in the next
// test.
TEST_F(SyncTest, EachValueOfTheTableSetsItsFieldsAndNothingElse) {
  struct Case {
    std::uint32_t value;
    std::function<void(show_state_record&)> expect;
  };
  const std::vector<Case> cases = {
      {0x01, [](auto& s) { s.flash_request[0] = 1; }},
      {0x02, [](auto& s) { s.flash_request[1] = 1; }},
      {0x03, [](auto& s) { s.flash_request[2] = 1; }},
      {0x04, [](auto& s) { s.flash_request[3] = 1; }},
      {0x05, [](auto& s) { s.flash_request[4] = 1; }},
      {0x10, [](auto& s) { s.white_flash_upper = 1; }},
      {0x11, [](auto& s) { s.white_flash_middle = 1; }},
      {0x12, [](auto& s) { s.white_flash_lower = 1; }},
      {0x15, [](auto& s) { s.glow_active = 1, s.glow_level = 0, s.glow_ticks = 0, s.glow_strength = 250; }},
      {0x16, [](auto& s) { s.glow_active = 0; }},
      {0x40, [](auto& s) { s.light_jump = 1; }},
      {'b', [](auto& s) { s.beat_count_3 = 0; }},
      {'c', [](auto& s) { s.beat_count_3 += 1; }},
      {'e', [](auto& s) { s.beat_count_6 = 0; }},
      {'f', [](auto& s) { s.beat_count_6 += 1; }},
      {'g', [](auto& s) { s.beat_count_8 = 0; }},
      {'h', [](auto& s) { s.beat_count_8 += 1; }},
      {0x80, [](auto& s) { s.rgb_object_mode = 1; }},
      {0x85, [](auto& s) { s.rgb_object_mode = 2; }},
      {0x86, [](auto& s) { s.rgb_object_mode = 3; }},
      {0x91, [](auto& s) { s.quadrant_flash = 1; }},
      {0x92, [](auto& s) { s.quadrant_flash = 2; }},
      {0x93, [](auto& s) { s.quadrant_flash = 3; }},
      {0x94, [](auto& s) { s.quadrant_flash = 4; }},
      {0x95, [](auto& s) { s.rgb_picture_request = 1; }},
      {0xA0, [](auto& s) { s.flare_reverse = 0; }},
      {0xA1, [](auto& s) { s.flare_reverse = 1; }},
  };
  // ValuesOutsideTheTableChangeNothing counts on this table having 27 values.
  ASSERT_EQ(cases.size(), 27u);
  // From a state where every field holds something, so that stores of 0 show too.
  show_state_record start{};
  // Gives each 32-bit word the value 3 + i (3, 4, 5, ...), so every field starts non-zero and
  // differs from its neighbours; a store of 0 or a +1 then shows up as a change.
  std::uint32_t* words = reinterpret_cast<std::uint32_t*>(&start);
  for (std::size_t i = 0; i < sizeof start / 4; ++i) words[i] = static_cast<std::uint32_t>(3 + i);
  for (const Case& c : cases) {
    // Every case starts again from the same start state, so no case depends on the one before.
    show_state = start;
    show_state_record expected = start;
    c.expect(expected);
    sync(c.value);
    EXPECT_TRUE(same(show_state, expected)) << "sync value " << std::hex << c.value;
  }
}

TEST_F(SyncTest, ValuesOutsideTheTableChangeNothing) {
  std::vector<std::uint32_t> others;
  for (std::uint32_t v = 0; v <= 0xFF; ++v) others.push_back(v);
  // 0x100, 0x101 and 0x162 have the same low byte as 0x00, 0x01 and 'b' (0x62), two of which are
  // in the table, so these values fail the test if only the low byte is matched.
  for (std::uint32_t v : {0x100u, 0x101u, 0x162u, 0xFFFFFFFFu}) others.push_back(v);
  const std::vector<std::uint32_t> table = {0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x11, 0x12, 0x15,
                                            0x16, 0x40, 0x62, 0x63, 0x65, 0x66, 0x67, 0x68, 0x80,
                                            0x85, 0x86, 0x91, 0x92, 0x93, 0x94, 0x95, 0xA0, 0xA1};
  // Non-zero values make a wrong reset of these fields visible.
  show_state.beat_count_3 = 5;
  show_state.flare_reverse = 1;
  show_state.glow_strength = 17;
  const show_state_record before = show_state;
  int tried = 0;
  for (std::uint32_t v : others) {
    if (std::find(table.begin(), table.end(), v) != table.end()) continue;
    sync(v);
    ++tried;
    ASSERT_TRUE(same(show_state, before)) << "sync value " << std::hex << v;
  }
  // 256 byte values, less the 27 in the table, plus the 4 larger values: 233 calls.
  EXPECT_EQ(tried, 256 - 27 + 4);
}

TEST_F(SyncTest, BeatCountersCountOnFromWhereTheyAreAndResetToZero) {
  sync('c');  // no "b" before: counts on from 0
  EXPECT_EQ(show_state.beat_count_3, 1u);
  sync('c');
  sync('c');  // two cells in one row: two calls
  EXPECT_EQ(show_state.beat_count_3, 3u);
  sync('b');
  EXPECT_EQ(show_state.beat_count_3, 0u);
  sync('c');
  EXPECT_EQ(show_state.beat_count_3, 1u);
  // 300 passes 255, so the counter neither wraps at a byte nor stops at a bound; beat_count_6
  // staying 0 shows that each counter is separate.
  for (int i = 0; i < 300; ++i) sync('h');  // no bound
  EXPECT_EQ(show_state.beat_count_8, 300u);
  EXPECT_EQ(show_state.beat_count_6, 0u);
}

// Sending a request twice leaves it at 1, not toggled back to 0 and not counted up to 2.
TEST_F(SyncTest, RequestsAreSetNotToggledOrCounted) {
  sync(0x05);
  sync(0x05);
  sync(0x10);
  sync(0x10);
  EXPECT_EQ(show_state.flash_request[4], 1u);
  EXPECT_EQ(show_state.white_flash_upper, 1u);
}

TEST_F(SyncTest, GlowOnRestartsTheGlowWhateverItsState) {
  // Odd starting values show that 0x15 overwrites all four glow fields, whatever they held.
  show_state.glow_level = -7;
  show_state.glow_ticks = 99;
  show_state.glow_strength = 3;
  sync(0x15);
  EXPECT_EQ(show_state.glow_active, 1u);
  EXPECT_EQ(show_state.glow_level, 0);
  EXPECT_EQ(show_state.glow_ticks, 0);
  EXPECT_EQ(show_state.glow_strength, 250);
  sync(0x16);
  EXPECT_EQ(show_state.glow_active, 0u);
  EXPECT_EQ(show_state.glow_strength, 250);  // left for the landscape to run down
}

TEST_F(SyncTest, FrameTickCountsOneAndStateStartsAtZero) {
  const show_state_record zero{};
  EXPECT_TRUE(same(show_state, zero));
  xmshow::on_frame_tick();
  xmshow::on_frame_tick();
  EXPECT_EQ(show_state.frame_tick, 2u);
  // The word fill in EachValueOfTheTableSetsItsFieldsAndNothingElse divides sizeof by 4; a size
  // that is not a multiple of 4 would leave its last bytes unfilled.
  EXPECT_EQ(sizeof(show_state_record) % 4, 0u);
}

}  // namespace
