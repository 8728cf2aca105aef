// The drop field: where a drop lands, which rows are drawn at the field's limits, the carry
// between the two heights of a word pair, the shading threshold and slopes, and the clear field
// that the drop parts start from.
#include <gtest/gtest.h>

#include <numeric>

#include "modshow/effects/parts.h"
#include "tests/modshow/effects/effect_machine.h"

namespace modshow {
namespace {

// Each test builds its own DropMachine, so the program state starts again from the EffectMachine
// reset and mode 13h, followed by initmercury.
struct DropMachine : testing::EffectMachine {
  DropMachine() { initmercury(); }
  std::span<std::uint8_t> field() { return vpc::mem(scrbuffptrp, kFieldBytes); }
  // Word i of the field is read little-endian from bytes 2i (low) and 2i+1 (high). With 640 bytes
  // a row, word r * 320 + c is row r, column c.
  std::uint16_t word(std::uint32_t i) {
    const auto f = field();
    return static_cast<std::uint16_t>(f[2 * i] | f[2 * i + 1] << 8);
  }
  void set_word(std::uint32_t i, std::uint16_t v) {
    const auto f = field();
    f[2 * i] = static_cast<std::uint8_t>(v);
    f[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::uint64_t sum() {
    std::uint64_t s = 0;
    for (std::uint32_t i = 0; i < kFieldBytes / 2; ++i) s += word(i);
    return s;
  }
  // A 128 x 128 profile of ones, so that the field's sum counts the rows drawn.
  std::uint32_t flat_profile() {
    // Only the even bytes, the low bytes of the profile words, are set to 1.
    const std::uint32_t p = getmem_or_die(kDropBytes);
    const auto b = vpc::mem(p, kDropBytes);
    for (std::uint32_t i = 0; i < kDropBytes; i += 2) b[i] = 1;
    return p;
  }
};

// Profile word at row, col of the 128-wide drop1ptr profile, read little-endian like
// DropMachine::word.
std::uint16_t profile_at(std::uint32_t row, std::uint32_t col) {
  const auto p = vpc::mem(drop1ptr, kDropBytes);
  const std::uint32_t i = 2 * (row * 128 + col);
  return static_cast<std::uint16_t>(p[i] | p[i + 1] << 8);
}

// Byte offset 41024 = 64 * 640 + 2 * 32, so the profile's top-left corner lands at row 64, column
// 32. The 128 x 128 square then spans rows 64..191 and columns 32..159, and its centre (64, 64)
// lands on row 128, column 96.
TEST(Drops, TheMercuryDropLandsCentredOnColumn96Row128) {
  DropMachine d;
  putdrop(drop1ptr, 41024, kDropSize);
  EXPECT_EQ(d.word(128 * 320 + 96), profile_at(64, 64)) << "the profile's centre";
  EXPECT_EQ(d.word(64 * 320 + 32), profile_at(0, 0)) << "its top-left corner at row 64, column 32";
  EXPECT_EQ(d.word(191 * 320 + 159), profile_at(127, 127));
  EXPECT_EQ(d.word(100 * 320 + 40), profile_at(36, 8));
  std::uint64_t total = 0;
  for (std::uint32_t r = 0; r < 128; ++r)
    for (std::uint32_t c = 0; c < 128; ++c) total += profile_at(r, c);
  EXPECT_EQ(d.sum(), total) << "nothing outside the drop's square";
}

TEST(Drops, RowsDrawnAtTheFieldLimits) {
  struct Case {
    std::int32_t o;
    std::uint64_t rows;
    const char* what;
  };
  const Case cases[] = {
      {127360, 0, "corner at row 199: not drawn although its first row would fit"},
      {127358, 2, "row 198, column 319: rows at 127358 and 127998"},
      {-640 * 127, 0, "last row would start at 0: not drawn"},
      {-640 * 127 + 2, 1, "only the last row, at byte 2"},
      {-640 * 126, 2, "rows at 0 and 640"},
      {73 * 640, 128, "column 0, row 73: the last row goes into margin row 200 at 128000"},
      {74 * 640, 127, "column 0, row 74: a row at 128640 is left out"},
      {-2, 127, "column -1: the first row would start before the field, the others at the ends of rows"},
  };
  // A fresh machine per case keeps earlier drops out of the sum. Each row drawn from the ones
  // profile adds 128, so the sum divided by 128 counts the rows.
  for (const Case& c : cases) {
    DropMachine d;
    const std::uint32_t ones = d.flat_profile();
    putdrop(ones, c.o, kDropSize);
    EXPECT_EQ(d.sum(), c.rows * 128) << c.what;
  }
}

TEST(Drops, AWordPairCarriesIntoItsSecondHeight) {
  DropMachine d;
  const std::uint32_t p = getmem_or_die(kDropBytes);
  const auto b = vpc::mem(p, kDropBytes);
  b[0] = 0xFF;
  b[1] = 0xFF;   // profile word 0 = FFFFh
  b[6] = 0xFF;
  b[7] = 0xFF;   // word 3: the second of its pair, whose carry leaves 32 bits
  // Words pair up as (0, 1) and (2, 3). Word 0 gets 1 + FFFFh = 10000h, leaving 0 and carrying 1
  // into word 1 (5 + 1 = 6). Word 3 also gets 1 + FFFFh, but its carry leaves the pair, so word 4
  // stays 0.
  d.set_word(0, 1);
  d.set_word(1, 5);
  d.set_word(2, 9);
  d.set_word(3, 1);
  putdrop(p, 0, kDropSize);
  EXPECT_EQ(d.word(0), 0);
  EXPECT_EQ(d.word(1), 6) << "the carry out of word 0";
  EXPECT_EQ(d.word(2), 9);
  EXPECT_EQ(d.word(3), 0);
  EXPECT_EQ(d.word(4), 0) << "no carry beyond the pair";
}

// From the cases: a plateau at 1241 is shaded at table entry (128, 128), while one at 1240 shows
// the background. A rise of 3 per column gives column byte 128 + 3 = 131, and a rise of 5 per row
// gives row byte 128 - 5 = 123. A rise of 200 per column wraps to (128 + 200) mod 256 = 72.
TEST(Drops, ShadingThresholdSlopesAndTheClearedField) {
  const auto table = [] { return merclighttab(); };
  struct Case {
    const char* what;
    std::uint16_t (*height)(std::uint32_t row, std::uint32_t col);
    std::uint32_t probe;     // pixel looked at
    int row_byte, col_byte;  // -1: background
  };
  const Case cases[] = {
      {"plateau at 1241", [](std::uint32_t, std::uint32_t) -> std::uint16_t { return 1241; }, 12345, 128, 128},
      {"plateau at 1240", [](std::uint32_t, std::uint32_t) -> std::uint16_t { return 1240; }, 12345, -1, -1},
      {"rising to the right", [](std::uint32_t, std::uint32_t c) -> std::uint16_t { return 2000 + 3 * c; }, 10 * 320 + 10, 128, 131},
      {"rising downward", [](std::uint32_t r, std::uint32_t) -> std::uint16_t { return 2000 + 5 * r; }, 10 * 320 + 10, 123, 128},
      {"steep: slope bytes wrap", [](std::uint32_t, std::uint32_t c) -> std::uint16_t { return 2000 + 200 * c; }, 50, 128, 72},
  };
  for (const Case& c : cases) {
    DropMachine d;
    // Rows 0..201 cover the 200 screen rows and the two margin rows after them, so the whole field
    // holds the case's heights.
    for (std::uint32_t r = 0; r < 202; ++r)
      for (std::uint32_t col = 0; col < 320; ++col) d.set_word(r * 320 + col, c.height(r, col));
    showdrops();
    const auto s = d.screen();
    // The light table is indexed as row byte * 256 + column byte.
    const int want = c.row_byte < 0 ? kDropBackground : table()[c.row_byte * 256 + c.col_byte];
    EXPECT_EQ(s[c.probe], want) << c.what;
    EXPECT_EQ(d.sum(), 0u) << c.what << ": the field and both margin rows are clear afterwards";
  }
}

// A part that starts drawing drops begins with a clear field whatever the work buffer held.
TEST(Drops, DropPartsStartFromAClearField) {
  struct Case {
    const char* name;
    void (*main)();
  };
  const Case cases[] = {{"mercury", &mainmercury}, {"sinmerc", &mainsinmerc}, {"merc", &mainmerc}};
  for (const Case& c : cases) {
    DropMachine d;
    initmerc();
    // Every word is set to 3000 beforehand, so a zero sum afterwards shows the part cleared the
    // whole field.
    for (std::uint32_t i = 0; i < kFieldBytes / 2; ++i) d.set_word(i, 3000);
    sync[kPartnum] = 0;  // another part: the main returns after its entry
    c.main();
    EXPECT_EQ(d.sum(), 0u) << c.name;
  }
}

TEST(Drops, MercuryAndSinmercRestoreTheVideoModeOnReturn) {
  for (void (*main)() : {&mainmercury, &mainsinmerc}) {
    DropMachine d;
    set_video_mode(0x03);
    sync[kPartnum] = 0;
    main();
    // BIOS INT 10h function 0Fh returns the current video mode in AL. Reading 03h shows the mode
    // set before the part is back in place after it returns.
    vpc::Regs r;
    r.set_ah(0x0F);
    vpc::int86(0x10, r);
    EXPECT_EQ(r.al(), 0x03);
  }
}

}  // namespace
}  // namespace modshow
