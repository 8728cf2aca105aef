// The triangle filler: its division tables, the rows and spans of flat-top and flat-bottom
// triangles, the direction of a span and the texels along it, the triangles it leaves out, and
// random triangles that never write outside the rows they may use.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "modshow/effects/trian.h"

namespace modshow {
namespace {

TEST(DivisionTables, TellingEntries) {
  struct Case {
    int d, h;
    std::int32_t want;
  };
  for (const Case c : {Case{0, 0, 32767}, {1, 1, 98303}, {1, 2, 49151}, {-1, 2, -16384},
                       {-1, 5, -6553}, {255, 63, 265784}, {-256, 63, -265784},
                       {7, 0, 7 * 65536 + 32767}}) {
    EXPECT_EQ(divs(c.d, c.h), c.want) << c.d << "/" << c.h;
  }
  struct RCase {
    int q, n;
    std::uint32_t want;
  };
  for (const RCase c : {RCase{1, 1, 0x00000001u}, {1, 2, 0x80000000u}, {1, 3, 0x55550000u},
                        {2, 3, 0xAAAA0000u}, {-1, 2, 0x8000FFFFu}, {-1, 3, 0xAAABFFFFu},
                        {-3, 2, 0x8000FFFEu}, {100, 0, 0x00000064u}, {-5, 1, 0x0000FFFBu}}) {
    EXPECT_EQ(rdivs(c.q, c.n), c.want) << c.q << "/" << c.n;
  }
}

// A frame with the filler's margins, every byte a sentinel, and a texture whose texel (u, v)
// is u, or one colour everywhere.
class Filler : public ::testing::Test {
 protected:
  static constexpr std::uint8_t kUntouched = 0xEE;
  void SetUp() override {
    frame.assign(kFrameWidth * kFrameRows, kUntouched);
    VIDEOSTART = frame.data() + kFrameMarginRows * kFrameWidth;
    inittaby();
    tex.resize(kTextureBytes);
    for (std::uint32_t i = 0; i < kTextureBytes; ++i) tex[i] = static_cast<std::uint8_t>(i & 0xFF);
    texture = tex;
  }
  void TearDown() override {
    texture = {};
    VIDEOSTART = nullptr;
  }
  static void set(std::array<int, 4> a, std::array<int, 4> b, std::array<int, 4> c) {
    X1 = a[0], Y1 = a[1], TX1 = a[2], TY1 = a[3];
    X2 = b[0], Y2 = b[1], TX2 = b[2], TY2 = b[3];
    X3 = c[0], Y3 = c[1], TX3 = c[2], TY3 = c[3];
  }
  std::uint8_t at(int x, int y) const {
    return frame[static_cast<std::size_t>((y + kFrameMarginRows) * kFrameWidth + x)];
  }
  // Each drawn row of the frame with its first and last drawn column.
  std::vector<std::array<int, 3>> spans() const {
    std::vector<std::array<int, 3>> out;
    for (int y = -kFrameMarginRows; y < 200 + kFrameMarginRows; ++y) {
      int lo = -1, hi = -1;
      for (int x = 0; x < kFrameWidth; ++x) {
        if (at(x, y) == kUntouched) continue;
        if (lo < 0) lo = x;
        hi = x;
      }
      if (lo >= 0) out.push_back({y, lo, hi});
    }
    return out;
  }
  std::vector<std::uint8_t> frame, tex;
};

// Two upper vertices on row 10: the right one is the top, the short edge starts at the left
// one, and rows 10..14 are drawn (not the bottom row). Row 10 runs rightward from column 10,
// the texels from u = 0 stepping by 9.9 and stopping short of the far vertex's 100.
TEST_F(Filler, FlatTopRowsAndSpans) {
  set({10, 10, 0, 0}, {20, 10, 100, 0}, {15, 15, 50, 0});
  trian();
  const std::vector<std::array<int, 3>> want = {
      {10, 10, 20}, {11, 11, 19}, {12, 12, 18}, {13, 13, 17}, {14, 14, 16}};
  EXPECT_EQ(spans(), want);
  EXPECT_EQ(at(10, 10), 0);
  EXPECT_EQ(at(11, 10), 10);
  EXPECT_EQ(at(20, 10), 99);
  // The same triangle with its vertices given in another order draws the same pixels.
  const std::vector<std::uint8_t> first = frame;
  frame.assign(frame.size(), kUntouched);
  set({15, 15, 50, 0}, {10, 10, 0, 0}, {20, 10, 100, 0});
  trian();
  EXPECT_EQ(frame, first);
}

// Two lower vertices on row 15: rows 10..15 are drawn, the bottom row too.
TEST_F(Filler, FlatBottomDrawsItsBottomRow) {
  set({15, 10, 0, 0}, {10, 15, 0, 0}, {20, 15, 0, 0});
  trian();
  const std::vector<std::array<int, 3>> want = {{10, 15, 15}, {11, 14, 16}, {12, 13, 17},
                                                {13, 12, 18}, {14, 11, 19}, {15, 10, 20}};
  EXPECT_EQ(spans(), want);
}

// The short edge right of the long one: row 1 is a span of width -1, its first texel (u 100)
// at column 21 and the second, a whole difference of -101 on, wrapped to 255 at column 20.
TEST_F(Filler, LeftwardSpanAndWrappingTexels) {
  set({20, 0, 0, 0}, {22, 2, 200, 0}, {20, 4, 0, 0});
  trian();
  EXPECT_EQ(at(21, 1), 100);
  EXPECT_EQ(at(20, 1), 255);
  EXPECT_EQ(at(19, 1), kUntouched);
  EXPECT_EQ(at(22, 1), kUntouched);
}

// What is drawn and what is left out, as whole triangles.
TEST_F(Filler, TrianglesOutsideTheLimitsDrawNothing) {
  struct Case {
    const char* what;
    std::array<int, 4> a, b, c;
    bool draws;
  };
  const Case cases[] = {
      {"row -63", {100, -63, 0, 0}, {110, -60, 0, 0}, {100, -50, 0, 0}, true},
      {"row -64", {100, -64, 0, 0}, {110, -60, 0, 0}, {100, -50, 0, 0}, false},
      {"row 263", {100, 250, 0, 0}, {110, 260, 0, 0}, {100, 263, 0, 0}, true},
      {"row 264", {100, 250, 0, 0}, {110, 260, 0, 0}, {100, 264, 0, 0}, false},
      {"row 65536 + 100 reads as row 100", {100, 65636, 0, 0}, {110, 110, 0, 0}, {100, 120, 0, 0}, true},
      {"one row", {100, 50, 0, 0}, {110, 50, 0, 0}, {120, 50, 0, 0}, false},
      {"column -1", {-1, 50, 0, 0}, {10, 60, 0, 0}, {0, 70, 0, 0}, false},
      {"column 320", {320, 50, 0, 0}, {310, 60, 0, 0}, {319, 70, 0, 0}, false},
      {"columns 0 and 319", {0, 50, 0, 0}, {10, 60, 0, 0}, {0, 70, 0, 0}, true},
      {"63 rows tall", {100, 0, 0, 0}, {110, 30, 0, 0}, {100, 63, 0, 0}, true},
      {"64 rows tall", {100, 0, 0, 0}, {110, 30, 0, 0}, {100, 64, 0, 0}, false},
      {"64 columns wide", {100, 0, 0, 0}, {164, 10, 0, 0}, {120, 20, 0, 0}, false},
      {"texture column 256", {100, 0, 256, 0}, {110, 10, 0, 0}, {100, 20, 0, 0}, false},
      {"texture row -1", {100, 0, 0, -1}, {110, 10, 0, 0}, {100, 20, 0, 0}, false},
  };
  for (const Case& c : cases) {
    frame.assign(frame.size(), kUntouched);
    set(c.a, c.b, c.c);
    trian();
    EXPECT_EQ(!spans().empty(), c.draws) << c.what;
  }
}

// Random triangles, most of them beyond the limits, with random texture coordinates: the two
// rows above -63 and the row below 263 stay untouched, and the sanitiser sees no access outside
// the frame or the tables.
TEST_F(Filler, RandomTrianglesStayInsideTheFrame) {
  std::mt19937 rng(19);
  std::uniform_int_distribution<int> col(-40, 360), row(-120, 320), tc(-20, 275), near(-70, 70);
  for (int n = 0; n < 20000; ++n) {
    const int cx = col(rng), cy = row(rng);
    auto vtx = [&] {
      return std::array<int, 4>{n % 2 ? col(rng) : cx + near(rng), n % 2 ? row(rng) : cy + near(rng),
                                tc(rng), tc(rng)};
    };
    set(vtx(), vtx(), vtx());
    trian();
  }
  for (int x = 0; x < kFrameWidth; ++x) {
    ASSERT_EQ(at(x, -65), kUntouched) << x;
    ASSERT_EQ(at(x, -64), kUntouched) << x;
    ASSERT_EQ(at(x, 264), kUntouched) << x;
  }
  EXPECT_FALSE(spans().empty());
}

}  // namespace
}  // namespace modshow
