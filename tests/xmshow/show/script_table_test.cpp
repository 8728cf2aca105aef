// The section table of the show script against the music's order and the archive: sections
// follow one another without a gap, every load names a record of its kind, the slots hold what
// each section needs, the frame clock runs wherever a flash may wait on it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "xmshow/show/archive.h"
#include "xmshow/show/script.h"

namespace {

using xmshow::end_test;
using xmshow::show_sections;
using xmshow::step;
using xmshow::step_kind;

template <std::size_t N>
int count_steps(const step (&steps)[N], step_kind kind) {
  int n = 0;
  for (const step& s : steps) n += s.kind == kind;
  return n;
}

TEST(ScriptTable, SectionsFollowOneAnotherOverPositions0To79) {
  int position = 0, row = 0;
  for (int i = 0; i < xmshow::kSections; ++i) {
    const auto& s = show_sections[i];
    SCOPED_TRACE("section " + std::to_string(s.number));
    EXPECT_EQ(s.number, i + 1);
    EXPECT_EQ(s.first_position, position);
    EXPECT_EQ(s.first_row, row);
    EXPECT_EQ(s.test == end_test::position_below, i < 2);  // only the first two test first
    if (s.test == end_test::row_at_least) {
      EXPECT_EQ(s.end_value, i == xmshow::kSections - 1 ? 60u : 32u);
      row = 32;
    } else {
      EXPECT_GT(static_cast<int>(s.end_value), position);
      position = static_cast<int>(s.end_value);
      row = 0;
    }
    EXPECT_EQ(count_steps(s.frame, step_kind::poll), 1);  // one poll per turn
  }
  EXPECT_EQ(position, 79);
  EXPECT_EQ(row, 32);  // the last section ends on row 60 of position 79
}

TEST(ScriptTable, RecordsHaveTheArchiveLayout) {
  std::uint32_t expected = xmshow::kTitlePictureBytes;
  for (int k = 1; k <= xmshow::kArchiveRecords; ++k) {
    EXPECT_EQ(xmshow::record_offset(k), expected) << "record " << k;
    expected += xmshow::is_texture_record(k) ? xmshow::kTextureRecordBytes : xmshow::kPictureRecordBytes;
  }
  EXPECT_EQ(expected, xmshow::kArchiveBytes);
}

// What each slot holds while a section runs (after its set-up): a record number, or 0 for the
// built-in or first contents.
struct Holding {
  int first, last;
  std::array<int, 4> slots;
};
const Holding kHoldings[] = {
    {1, 1, {0, 0, 0, 13}},        {2, 12, {0, 23, 0, 13}},     {13, 14, {0, 22, 0, 13}},
    {15, 21, {1, 2, 18, 11}},     {22, 22, {1, 2, 3, 11}},     {23, 24, {14, 5, 3, 9}},
    {25, 26, {17, 5, 3, 9}},      {27, 27, {4, 5, 3, 9}},      {28, 28, {15, 7, 8, 10}},
    {29, 30, {20, 7, 8, 10}},     {31, 32, {21, 7, 8, 10}},    {33, 33, {6, 7, 8, 10}},
    {34, 34, {19, 7, 8, 10}},     {35, 35, {6, 7, 8, 10}},     {36, 36, {16, 7, 8, 10}},
};

TEST(ScriptTable, LoadsPutTheRecordsIntoTheSlotsEachSectionUses) {
  std::array<int, 4> slots{};
  int loads = 0;
  for (const auto& s : show_sections) {
    for (const step& st : s.setup) {
      if (st.kind != step_kind::load_picture && st.kind != step_kind::load_texture) continue;
      ++loads;
      ASSERT_GE(st.a, 0);
      ASSERT_LT(st.a, 4);
      EXPECT_EQ(st.kind == step_kind::load_texture, xmshow::is_texture_record(st.b))
          << "section " << s.number << " record " << st.b;
      slots[static_cast<std::size_t>(st.a)] = st.b;
    }
    for (const Holding& h : kHoldings)
      if (s.number >= h.first && s.number <= h.last) {
        EXPECT_EQ(slots, h.slots) << "section " << s.number;
      }
  }
  EXPECT_EQ(loads, 24);  // the 23 records, record 6 twice
}

TEST(ScriptTable, TheFrameClockRunsWhereverAFlashWaitsOnIt) {
  bool running = false;  // start-up ends with the frame timer stopped
  for (const auto& s : show_sections) {
    for (const step& st : s.setup) {
      if (st.kind == step_kind::stop_frame_timer) running = false;
      if (st.kind == step_kind::restart_frame_clock) running = true;
    }
    const int flashes = count_steps(s.frame, step_kind::flash_F) + count_steps(s.frame, step_kind::flash_U) +
                        count_steps(s.frame, step_kind::flash_M) + count_steps(s.frame, step_kind::flash_L);
    if (flashes > 0) {
      EXPECT_TRUE(running) << "section " << s.number;
    }
    EXPECT_EQ(running, s.number >= 3) << "section " << s.number;
  }
}

}  // namespace
