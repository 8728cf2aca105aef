// The effect parts' generated data files in build/data/modshow: sizes, value ranges and the
// properties the parts rely on (a light table that tiles and is lit from the upper left, a
// drop low enough never to carry and gentle enough that two overlapping drops keep their
// slopes in a byte, pictures that tile or read as cards, rotation offsets inside
// the picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> file(const std::string& name) {
  std::ifstream in(std::string(SHOWS_BINARY_DIR) + "/data/modshow/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint16_t word(const std::vector<std::uint8_t>& f, std::size_t i) {
  return static_cast<std::uint16_t>(f[2 * i] | f[2 * i + 1] << 8);
}

TEST(ModshowEffectData, SizesOfEveryFile) {
  const struct {
    const char* name;
    std::size_t bytes;
  } files[] = {{"LIGHTTAB.DAT", 65536}, {"DROP1.DAT", 32768}, {"kestor.dtA", 64768},
               {"header.dta", 194304},  {"greets.dta", 64768}, {"plurd.d1", 163840}};
  for (const auto& f : files) EXPECT_GE(file(f.name).size(), f.bytes) << f.name;
}

TEST(ModshowEffectData, LightTableTilesAndIsLitFromTheUpperLeft) {
  const auto t = file("LIGHTTAB.DAT");
  ASSERT_EQ(t.size(), 65536u);
  auto at = [&](int row, int col) { return static_cast<int>(t[static_cast<std::size_t>((row & 255) * 256 + (col & 255))]); };
  EXPECT_LE(*std::max_element(t.begin(), t.end()), 63);
  // Across the wrap from 255 to 0 neighbours differ no more than anywhere else in the table.
  int inner = 0, wrap = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 1; b < 255; ++b) inner = std::max({inner, std::abs(at(a, b) - at(a, b + 1)), std::abs(at(b, a) - at(b + 1, a))});
    wrap = std::max({wrap, std::abs(at(a, 255) - at(a, 0)), std::abs(at(255, a) - at(0, a))});
  }
  EXPECT_LE(wrap, std::max(1, inner));
  // Column byte above 128: height rises to the right, the surface faces left. Row byte below
  // 128: height rises downward, the surface faces up. Those faces are the lit ones.
  EXPECT_GT(at(128 - 30, 128 + 30), at(128 + 30, 128 - 30)) << "upper left brighter than lower right";
  EXPECT_GT(at(128, 128 + 30), at(128, 128 - 30));
  EXPECT_GT(at(128 - 30, 128), at(128 + 30, 128));
  EXPECT_GT(at(128, 128), 20) << "a flat surface is well lit";
  EXPECT_LT(at(128, 128), 60);
}

TEST(ModshowEffectData, DropIsARoundBlobThatNeverCarries) {
  const auto d = file("DROP1.DAT");
  ASSERT_EQ(d.size(), 32768u);
  std::uint16_t peak = 0;
  for (std::size_t i = 0; i < 128 * 128; ++i) peak = std::max(peak, word(d, i));
  EXPECT_GE(peak, 2000);
  EXPECT_LE(peak, 8191) << "eight stacked drops stay below 65536";
  // A disc of at least 60 pixels across stands above the shading threshold.
  int across = 0;
  for (int x = 0; x < 128; ++x) across += word(d, static_cast<std::size_t>(64 * 128 + x)) >= 1241;
  EXPECT_GE(across, 60);
  EXPECT_EQ(word(d, 64 * 128 + 64), peak) << "the peak in the middle";
  for (int k = 0; k < 128; ++k) {
    EXPECT_LT(word(d, static_cast<std::size_t>(k)), 10) << "top edge";
    EXPECT_LT(word(d, static_cast<std::size_t>(k * 128)), 10) << "left edge";
  }
  EXPECT_EQ(word(d, 0), 0) << "corners";
  EXPECT_EQ(word(d, 10 * 128 + 10), 0) << "round: nothing toward the corners";
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const auto i = static_cast<std::size_t>(y * 128 + x);
      ASSERT_EQ(word(d, i), word(d, static_cast<std::size_t>(x * 128 + y))) << "symmetric";
      ASSERT_EQ(word(d, i), word(d, static_cast<std::size_t>(y * 128 + 127 - x))) << "symmetric";
    }
}

// The drop parts shade each pixel by the height steps to its right and lower neighbours, kept
// in one signed byte. Where drops overlap their steps add, so two drops, however they overlap,
// must stay within -128..127: the steepest step of one drop at most half of that. Two drops
// summed into a field as mercury slides them through each other, and stacked, show it.
TEST(ModshowEffectData, TwoOverlappingDropsKeepTheirSlopesInOneByte) {
  const auto d = file("DROP1.DAT");
  ASSERT_EQ(d.size(), 32768u);
  int steepest = 0;
  for (int y = 0; y < 127; ++y)
    for (int x = 0; x < 127; ++x) {
      const int h = word(d, static_cast<std::size_t>(y * 128 + x));
      steepest =
          std::max({steepest, std::abs(word(d, static_cast<std::size_t>(y * 128 + x + 1)) - h),
                    std::abs(word(d, static_cast<std::size_t>((y + 1) * 128 + x)) - h)});
    }
  EXPECT_LE(2 * steepest, 127);
  EXPECT_GE(steepest, 40) << "still a rounded drop, not a flat disc";
  constexpr int kW = 320, kH = 200;
  for (const int apart : {0, 1, 17, 40, 64, 96}) {
    std::vector<int> field(kW * kH);
    for (const int left : {32, 32 + apart})
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
          field[static_cast<std::size_t>((36 + y) * kW + left + x)] +=
              word(d, static_cast<std::size_t>(y * 128 + x));
    int worst = 0;
    for (int y = 0; y + 1 < kH; ++y)
      for (int x = 0; x + 1 < kW; ++x) {
        const int h = field[static_cast<std::size_t>(y * kW + x)];
        if (h < 1241) continue;
        const int right = field[static_cast<std::size_t>(y * kW + x + 1)] - h;
        const int down = h - field[static_cast<std::size_t>((y + 1) * kW + x)];
        worst = std::max({worst, right, -right - 1, down, -down - 1});
      }
    EXPECT_LE(worst, 127) << "drops " << apart << " columns apart";
  }
}

// Palettes of 6-bit values; the rotator's picture repeats seamlessly across its edges.
TEST(ModshowEffectData, PictureRecords) {
  const struct {
    const char* name;
    int records;
  } files[] = {{"kestor.dtA", 1}, {"header.dta", 3}, {"greets.dta", 1}};
  for (const auto& f : files) {
    const auto b = file(f.name);
    ASSERT_EQ(b.size(), 64768u * static_cast<std::size_t>(f.records));
    for (int r = 0; r < f.records; ++r) {
      const auto rec = b.begin() + 64768 * r;
      EXPECT_LE(*std::max_element(rec, rec + 768), 63) << f.name << " " << r;
      std::vector<bool> used(256);
      for (auto p = rec + 768; p != rec + 64768; ++p) used[*p] = true;
      EXPECT_GE(std::count(used.begin(), used.end(), true), 64) << f.name << " " << r << ": a picture, not a flat card";
    }
  }
  const auto k = file("kestor.dtA");
  auto px = [&](int x, int y) { return static_cast<int>(k[static_cast<std::size_t>(768 + ((y + 200) % 200) * 320 + (x + 320) % 320)]); };
  double seam = 0, inner = 0;
  for (int y = 0; y < 200; ++y) {
    seam += std::abs(px(319, y) - px(0, y));
    inner += std::abs(px(159, y) - px(160, y));
  }
  for (int x = 0; x < 320; ++x) {
    seam += std::abs(px(x, 199) - px(x, 0));
    inner += std::abs(px(x, 99) - px(x, 100));
  }
  EXPECT_LT(seam, 2.5 * inner + 2000) << "no visible seam where the rotator tiles the picture";
}

TEST(ModshowEffectData, RotationOffsetsFollowTheTurn) {
  const auto p = file("plurd.d1");
  ASSERT_EQ(p.size(), 163840u);
  for (std::size_t i = 0; i < 256 * 320; ++i) ASSERT_LT(word(p, i), 64000) << i;
  for (int c : {0, 1, 100, 319}) {
    EXPECT_EQ(word(p, static_cast<std::size_t>(c)), c) << "turn 0 runs along the row";
    EXPECT_EQ(word(p, static_cast<std::size_t>(64 * 320 + c)), (c % 200) * 320) << "a quarter turn runs down the column";
    EXPECT_EQ(word(p, static_cast<std::size_t>(128 * 320 + c)), (320 - c) % 320) << "half a turn runs back along the row";
  }
}

}  // namespace
