// The generated data of modshow's lattice-gas and voxel parts: file sizes, cell bytes that the
// automaton can take (walls hold no particles, every pattern has gas), heat in the burning
// patterns, and a light table that runs smoothly over 1..255.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> data(const char* name) {
  std::ifstream in(std::string(SHOWS_BINARY_DIR "/data/modshow/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int kCols = 160, kRows = 100, kCells = kCols * kRows;

TEST(LatticeVoxelData, FilesHaveTheirFixedSizes) {
  EXPECT_EQ(data("grt.dta").size(), 480000u);
  EXPECT_EQ(data("fire2.dat").size(), 32000u);
  EXPECT_EQ(data("fir.dta").size(), 160000u);
  EXPECT_EQ(data("LIGHTVOX.DAT").size(), 65536u);
}

// Cells: a wall is exactly the wall bit (a particle placed on a wall would vanish or leak),
// and every pattern holds gas.
void check_cells(const std::string& what, const std::vector<std::uint8_t>& bytes, int stride) {
  ASSERT_EQ(bytes.size() % (kCells * stride), 0u) << what;
  const int patterns = static_cast<int>(bytes.size()) / (kCells * stride);
  for (int p = 0; p < patterns; ++p) {
    int particles = 0, walls = 0;
    for (int i = 0; i < kCells; ++i) {
      const std::uint8_t s = bytes[static_cast<std::size_t>((p * kCells + i) * stride)];
      if (s & 0x80) {
        ASSERT_EQ(s, 0x80) << what << " pattern " << p << " cell " << i;
        ++walls;
      } else {
        particles += __builtin_popcount(s);
      }
    }
    EXPECT_GT(particles, 2000) << what << " pattern " << p;
    EXPECT_LT(walls, kCells / 3) << what << " pattern " << p;
  }
}

TEST(LatticeVoxelData, PatternCellsAreGasAndWalls) {
  check_cells("grt.dta", data("grt.dta"), 1);
  check_cells("fire2.dat", data("fire2.dat"), 2);
  check_cells("fir.dta", data("fir.dta"), 2);
}

TEST(LatticeVoxelData, FirePatternsStartWithHotAndColdGas) {
  std::vector<std::uint8_t> all = data("fire2.dat");
  const std::vector<std::uint8_t> more = data("fir.dta");
  all.insert(all.end(), more.begin(), more.end());
  ASSERT_EQ(all.size(), 6u * 2 * kCells);
  for (int p = 0; p < 6; ++p) {
    int hot = 0, cold = 0;
    for (int i = 0; i < kCells; ++i) {
      const std::uint8_t h = all[static_cast<std::size_t>((p * kCells + i) * 2 + 1)];
      hot += h >= 200;
      cold += h == 0;
    }
    EXPECT_GT(hot, 300) << "pattern " << p;
    EXPECT_GT(cold, kCells / 4) << "pattern " << p;
  }
}

// Row (near - h + 128) and column (left - h + 128): flat ground in the middle of the range,
// ground rising away from the eye brighter than ground falling away, no colour 0 (the sky) and
// no steps between neighbouring entries.
TEST(LatticeVoxelData, LightTableIsSmoothSlopeLight) {
  const std::vector<std::uint8_t> t = data("LIGHTVOX.DAT");
  ASSERT_EQ(t.size(), 65536u);
  auto at = [&](int row, int col) { return static_cast<int>(t[static_cast<std::size_t>(row * 256 + col)]); };
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col) {
      ASSERT_GE(at(row, col), 1);
      if (col > 0) {
        ASSERT_LE(std::abs(at(row, col) - at(row, col - 1)), 8) << row << "," << col;
      }
      if (row > 0) {
        ASSERT_LE(std::abs(at(row, col) - at(row - 1, col)), 8) << row << "," << col;
      }
    }
  EXPECT_NEAR(at(128, 128), 128, 8);
  EXPECT_GT(at(100, 128), at(128, 128) + 40);
  EXPECT_LT(at(156, 128), at(128, 128) - 40);
  EXPECT_GT(at(128, 100), at(128, 156));
}

}  // namespace
