// The generated start patterns run through the automaton: each one moves visibly within a row
// of the script (about 35 frames), and the walled ones keep every particle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "modshow/effects/hex.h"
#include "modshow/effects/hexfire.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

using lattice::kCells;
using lattice::kCols;
using lattice::kRows;

constexpr int kRowFrames = 35;

// Reads the whole named file from the build's data directory as raw bytes; a file that cannot be
// opened gives an empty vector, which the size checks below then reject.
std::vector<std::uint8_t> data(const char* name) {
  std::ifstream in(std::string(SHOWS_BINARY_DIR "/data/modshow/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Particle counts of 16 x 10 cell blocks: a coarse picture of where the gas is.
std::vector<int> blocks(std::span<const std::uint8_t> g, int stride) {
  // The index (y / 10) * 10 + x / 16 stays below 100 only while the grid has at most 100 rows and
  // 160 columns.
  std::vector<int> b(100, 0);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x)
      b[static_cast<std::size_t>((y / 10) * 10 + x / 16)] += lattice::particles(g[static_cast<std::size_t>((y * kCols + x) * stride)]);
  return b;
}

// True only when every cell of the outer ring has the wall bit, so no particle can leave at a grid
// edge.
bool walled(std::span<const std::uint8_t> g, int stride) {
  auto wall = [&](int x, int y) { return (g[static_cast<std::size_t>((y * kCols + x) * stride)] & lattice::kWall) != 0; };
  for (int x = 0; x < kCols; ++x)
    if (!wall(x, 0) || !wall(x, kRows - 1)) return false;
  for (int y = 0; y < kRows; ++y)
    if (!wall(0, y) || !wall(kCols - 1, y)) return false;
  return true;
}

int total(const std::vector<int>& b) {
  int n = 0;
  for (int v : b) n += v;
  return n;
}

TEST(LatticeData, EveryHexPatternFlowsWithinARowAndWalledOnesKeepTheirGas) {
  const std::vector<std::uint8_t> grt = data("grt.dta");
  // The file holds 30 patterns back to back, each one state byte per cell.
  ASSERT_EQ(grt.size(), 30u * kCells);
  vpc::Machine m;
  reset_hex();
  const std::uint32_t normal = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
  int walled_patterns = 0;
  for (int p = 0; p < kHexPatterns; ++p) {
    // Each pattern starts from the normal pointer, because every hexmove call moves scrbuffptrp to
    // the other grid of the pair.
    scrbuffptrp = normal;
    auto g = vpc::mem(scrbuffptrp, kCells);
    std::copy_n(grt.begin() + p * kCells, kCells, g.begin());
    const bool closed = walled(g, 1);
    walled_patterns += closed;
    const std::vector<int> before = blocks(g, 1);
    for (int f = 0; f < kRowFrames; ++f) {
      hexcollide();
      hexmove();
    }
    // Read from wherever scrbuffptrp ended up after the steps, not from g.
    const std::vector<int> after = blocks(vpc::mem(scrbuffptrp, kCells), 1);
    if (closed) {
      EXPECT_EQ(total(after), total(before)) << "pattern " << p;
    }
    int moved = 0;
    // The summed change of the block counts must exceed a tenth of all particles.
    for (std::size_t i = 0; i < before.size(); ++i) moved += std::abs(after[i] - before[i]);
    EXPECT_GT(moved, total(before) / 10) << "pattern " << p << " hardly moves";
  }
  // At least 15 of the patterns are closed boxes.
  EXPECT_GE(walled_patterns, 15);
}

TEST(LatticeData, EveryFirePatternStillBurnsAfterARow) {
  std::vector<std::uint8_t> all = data("fire2.dat");
  const std::vector<std::uint8_t> more = data("fir.dta");
  all.insert(all.end(), more.begin(), more.end());
  // The two files together give six fire grids of two bytes per cell.
  ASSERT_EQ(all.size(), 6u * kFireGridBytes);
  vpc::Machine m;
  reset_hexfire();
  makeheattab();
  const std::uint32_t normal = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
  for (int p = 0; p < kFirePatterns; ++p) {
    scrbuffptrp = normal;
    auto g = vpc::mem(scrbuffptrp, kFireGridBytes);
    std::copy_n(all.begin() + p * kFireGridBytes, kFireGridBytes, g.begin());
    const bool closed = walled(g, 2);
    const int start = total(blocks(g, 2));
    for (int f = 0; f < kRowFrames; ++f) {
      firecollide();
      firemove();
    }
    const auto after = vpc::mem(scrbuffptrp, kFireGridBytes);
    if (closed) {
      EXPECT_EQ(total(blocks(after, 2)), start) << "pattern " << p;
    }
    int warm = 0;
    // A cell counts as warm when its heat byte is at least 96; more than 200 warm cells must
    // remain.
    for (int i = 0; i < kCells; ++i) warm += after[static_cast<std::size_t>(2 * i + 1)] >= 96;
    EXPECT_GT(warm, 200) << "pattern " << p << " has gone out";
  }
}

}  // namespace
}  // namespace modshow
