// The burning lattice gas: the heat table's averages and cooling, heat carried by particles
// into their new cells (walls included), the state bytes moving exactly like the plain gas,
// and the picture showing the heat bytes.
#include <gtest/gtest.h>

#include "modshow/effects/hex.h"
#include "modshow/effects/hexfire.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

using lattice::kCells;
using lattice::kCols;

struct FireFixture : ::testing::Test {
  vpc::Machine m;
  void SetUp() override {
    reset_hexfire();
    reset_hex();
    scrbuffptrp = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
    makeheattab();
  }
  std::span<std::uint8_t> grid() { return vpc::mem(scrbuffptrp, kFireGridBytes); }
  std::uint8_t& state(int x, int y) { return grid()[static_cast<std::size_t>(2 * (y * kCols + x))]; }
  std::uint8_t& heat(int x, int y) { return grid()[static_cast<std::size_t>(2 * (y * kCols + x) + 1)]; }
};

TEST(HeatTable, AveragesWithALittleCooling) {
  vpc::Machine m;
  makeheattab();
  struct Case {
    int sum, n, want;
  };
  const Case cases[] = {
      {0, 1, 0},   {1, 1, 0},   {2, 1, 0},   {3, 1, 1},      {255, 1, 253},  // alone: -2, floor 0
      {200, 2, 99},                                                        // (S - 1) div 2
      {765, 3, 255}, {300, 3, 100}, {1785, 7, 255}, {4, 4, 1},              // plain and raised
      {2047, 1, 255}, {2047, 7, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(heattab[static_cast<std::size_t>(c.sum)][static_cast<std::size_t>(c.n)], c.want) << c.sum << "/" << c.n;
  for (int s = 0; s < 2048; ++s)
    for (int n = 1; n < 8; ++n)
      ASSERT_EQ(heattab[static_cast<std::size_t>(s)][static_cast<std::size_t>(n)], std::min(255, std::max(0, s + n - 3) / n));
}

TEST_F(FireFixture, ParticlesCarryHeatAndEmptyCellsCool) {
  // A particle moving down out of a cell of heat 200 into a cold cell below it.
  state(30, 30) = 1 << 5;
  heat(30, 30) = 200;
  heat(60, 60) = 2;   // alone, nothing arriving: to 0
  heat(70, 60) = 9;   // alone: to 7
  state(90, 41) = lattice::kWall;
  state(90, 40) = 1 << 5;  // runs into the wall
  heat(90, 40) = 100;
  firemove();
  EXPECT_EQ(state(30, 31), 1 << 5);
  EXPECT_EQ(heat(30, 31), 99) << "(0 + 200 + 2 - 3) div 2";
  EXPECT_EQ(heat(30, 30), 198) << "the cell it left cools by 2";
  EXPECT_EQ(heat(60, 60), 0);
  EXPECT_EQ(heat(70, 60), 7);
  EXPECT_EQ(state(90, 41), lattice::kWall | 1 << 2) << "reflected in the wall";
  EXPECT_EQ(heat(90, 41), 49) << "a wall's heat follows the particles arriving in it";
}

// The state bytes of the burning gas step exactly as the plain gas with the same counters.
TEST_F(FireFixture, StatesStepLikeThePlainGas) {
  std::uint32_t seed = 99;
  std::uint32_t plain = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
  auto p = vpc::mem(plain, kCells);
  for (int i = 0; i < kCells; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint8_t s = (seed >> 24) % 9 == 0 ? lattice::kWall : static_cast<std::uint8_t>((seed >> 8) & 0x7F);
    p[static_cast<std::size_t>(i)] = s;
    grid()[static_cast<std::size_t>(2 * i)] = s;
    grid()[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(seed >> 16);
  }
  std::uint32_t fire = scrbuffptrp;
  for (int frame = 0; frame < 20; ++frame) {
    scrbuffptrp = fire;
    firecollide();
    firemove();
    const std::uint32_t next_fire = scrbuffptrp;
    scrbuffptrp = plain;
    hexcollide();
    hexmove();
    const std::uint32_t next_plain = scrbuffptrp;
    const auto f = vpc::mem(next_fire, kFireGridBytes);
    const auto q = vpc::mem(next_plain, kCells);
    for (int i = 0; i < kCells; ++i) ASSERT_EQ(f[static_cast<std::size_t>(2 * i)], q[static_cast<std::size_t>(i)]) << frame << "/" << i;
    fire = next_fire;
    plain = next_plain;
  }
  EXPECT_EQ(fireturns.counter, hexturns.counter);
}

TEST_F(FireFixture, PatternsIncludeTheSeparateFirstOneAndKeepOnMissingNumbers) {
  firepatterns[0] = getmem_or_die(32768);
  const std::uint32_t store = getmem_or_die(5 * kFireGridBytes);
  for (int k = 1; k < kFirePatterns; ++k) firepatterns[static_cast<std::size_t>(k)] = store + (k - 1) * kFireGridBytes;
  for (int k = 0; k < kFirePatterns; ++k) vpc::mem(firepatterns[static_cast<std::size_t>(k)], kFireGridBytes)[1] = static_cast<std::uint8_t>(10 + k);
  struct Case {
    std::int32_t field;
    std::uint8_t want;  // heat of cell 0 after firepattern, having been set to 200 before
  };
  const Case cases[] = {{0, 10}, {0, 200}, {5, 15}, {6, 200}, {15, 200}, {-3, 200}, {2, 12}};
  for (const Case& c : cases) {
    heat(0, 0) = 200;
    sync[1] = c.field;
    firepattern();
    EXPECT_EQ(heat(0, 0), c.want) << c.field;
  }
}

TEST_F(FireFixture, ThePictureShowsTheHeat) {
  vpc::Regs r;
  r.set_ax(0x13);
  vpc::int86(0x10, r);
  lattice::unchain();
  state(4, 3) = 0x7F;
  heat(4, 3) = 180;
  state(5, 3) = 0x80;
  heat(5, 3) = 90;
  fireshow();
  EXPECT_EQ(m.vga.plane_byte(0, 80 * 6 + 2), 180);
  EXPECT_EQ(m.vga.plane_byte(1, 80 * 7 + 2), 180);
  EXPECT_EQ(m.vga.plane_byte(2, 80 * 7 + 2), 90);
  EXPECT_EQ(m.vga.plane_byte(3, 80 * 8 + 2), 90);
}

}  // namespace
}  // namespace modshow
