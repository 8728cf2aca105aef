// The lattice gas of the hex part: the collision table's classes, the turn counters that deal
// out a class's states, particles hopping to their neighbours and back from walls, particles
// kept in a walled box, the picture's layout in the unchained planes, the palette and the
// choice of start pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "modshow/effects/hex.h"
#include "modshow/effects/hexfire.h"
#include "modshow/effects/lattice.h"
#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

using lattice::kCells;
using lattice::kCols;
using lattice::kRows;

// A machine with a work buffer whose normal grid pointer sits 64 KB into it.
struct HexFixture : ::testing::Test {
  vpc::Machine m;
  std::uint32_t block = 0;
  void SetUp() override {
    reset_hex();
    block = getmem_or_die(kScrbuffBytes);
    scrbuffptrp = block + kScrbuffBelow;
    sync.fill(0);
  }
  std::span<std::uint8_t> grid() { return vpc::mem(scrbuffptrp, kCells); }
  std::uint8_t& cell(int x, int y) { return grid()[static_cast<std::size_t>(y * kCols + x)]; }
  void clear() { std::fill(grid().begin(), grid().end(), std::uint8_t{0}); }
  void step() {
    hexcollide();
    hexmove();
  }
  int total() {
    int n = 0;
    for (std::uint8_t c : grid()) n += lattice::particles(c);
    return n;
  }
};

// Momentum of a state from the directions' angles on the screen (30 + 60 (k - 1) degrees),
// rounded so that equal sums compare equal.
std::pair<long, long> momentum(int s) {
  double x = 0, y = 0;
  for (int k = 1; k <= 6; ++k) {
    if (!(s & (1 << k))) continue;
    const double a = (30.0 + 60.0 * (k - 1)) * M_PI / 180.0;
    x += std::cos(a);
    y += std::sin(a);
  }
  return {std::lround(x * 1000), std::lround(y * 1000)};
}

TEST(HexOutcomes, ClassesKeepParticleCountAndMomentum) {
  std::map<std::tuple<int, long, long>, std::set<int>> classes;
  for (int s = 0; s < 128; ++s) {
    const auto [px, py] = momentum(s);
    classes[{__builtin_popcount(static_cast<unsigned>(s)), px, py}].insert(s);
  }
  int by_size[6] = {};
  for (int s = 0; s < 128; ++s) {
    const lattice::outcome& r = lattice::outcomes[static_cast<std::size_t>(s)];
    const auto [px, py] = momentum(s);
    const std::set<int>& want = classes[{__builtin_popcount(static_cast<unsigned>(s)), px, py}];
    ASSERT_EQ(r[0], want.size()) << s;
    EXPECT_EQ(r[1], s) << "the state itself first";
    std::set<int> got;
    for (int i = 1; i <= r[0]; ++i) got.insert(r[static_cast<std::size_t>(i)]);
    EXPECT_EQ(got, want) << s;
    for (int i = 2; i < r[0]; ++i) EXPECT_LT(r[static_cast<std::size_t>(i)], r[static_cast<std::size_t>(i + 1)]) << s;
    for (int i = r[0] + 1; i < 8; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], 0) << s;
    ++by_size[r[0]];
  }
  EXPECT_EQ(by_size[1], 52);
  EXPECT_EQ(by_size[2], 24);
  EXPECT_EQ(by_size[3], 42);
  EXPECT_EQ(by_size[4], 0);
  EXPECT_EQ(by_size[5], 10);
  // The rule's own examples.
  const lattice::outcome rest_and_one = {2, 3, 68, 0, 0, 0, 0, 0};
  const lattice::outcome head_on = {3, 36, 18, 72, 0, 0, 0, 0};
  const lattice::outcome three_still = {5, 42, 19, 37, 73, 84, 0, 0};
  EXPECT_EQ(lattice::outcomes[3], rest_and_one);
  EXPECT_EQ(lattice::outcomes[36], head_on);
  EXPECT_EQ(lattice::outcomes[42], three_still);
  for (int n = 2; n <= 5; ++n)
    for (int c = 0; c < 256; ++c) ASSERT_EQ(lattice::choicerows[n][c], c % n + 1);
}

// The counters deal each class size's outcomes out in turn, from the last cell down; cells of
// a class of one and walls leave them alone; a byte counter that wraps repeats a choice.
TEST_F(HexFixture, CollisionDealsOutcomesInTurnFromTheLastCell) {
  struct Case {
    const char* what;
    std::uint8_t counter3;
    std::vector<std::pair<int, std::uint8_t>> cells;  // (index, state), highest index first
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {"first head-on pair turns by 120 degrees", 1, {{15999, 18}}, {72}},
      {"then unchanged, then by 60", 1, {{900, 18}, {500, 18}, {100, 18}}, {72, 18, 36}},
      {"walls and single particles do not count", 1, {{900, 0x80 | 18}, {700, 2}, {500, 18}}, {0x80 | 18, 2, 72}},
      {"the counter wraps: 255 and 0 both choose the first", 254, {{900, 18}, {500, 18}, {100, 18}}, {18, 18, 36}},
  };
  for (const Case& c : cases) {
    clear();
    hexturns = lattice::turns{};
    hexturns.counter[3] = c.counter3;
    for (auto [i, s] : c.cells) grid()[static_cast<std::size_t>(i)] = s;
    hexcollide();
    for (std::size_t k = 0; k < c.cells.size(); ++k)
      EXPECT_EQ(grid()[static_cast<std::size_t>(c.cells[k].first)], c.want[k]) << c.what << " #" << k;
  }
  // Different class sizes keep their own counters.
  clear();
  hexturns = lattice::turns{};
  grid()[900] = 3;   // size 2: counter 1 -> 2, choice 1
  grid()[500] = 19;  // size 5: counter 1 -> 2, choice 3 of (19, 37, 42, 73, 84)
  hexcollide();
  EXPECT_EQ(grid()[900], 3);
  EXPECT_EQ(grid()[500], 42);
  EXPECT_EQ(hexturns.counter[2], 2);
  EXPECT_EQ(hexturns.counter[3], 1);
  EXPECT_EQ(hexturns.counter[5], 2);
}

// Each direction's particle lands on the neighbour that lies that way on the screen, from an
// even and from an odd column (odd columns sit half a cell lower).
TEST_F(HexFixture, ParticlesHopToTheNeighbourOnTheirSide) {
  // Screen offsets (columns, half rows) of directions 1..6: up-right, up, up-left, down-left,
  // down, down-right.
  constexpr int kDx[6] = {1, 0, -1, -1, 0, 1};
  constexpr int kDhalf[6] = {-1, -2, -1, 1, 2, 1};
  for (int x : {40, 41}) {
    for (int k = 1; k <= 6; ++k) {
      clear();
      cell(x, 50) = static_cast<std::uint8_t>(1 << k);
      const std::uint32_t before = scrbuffptrp;
      hexmove();
      EXPECT_NE(scrbuffptrp, before);
      int found = 0;
      for (int y = 0; y < kRows; ++y)
        for (int cx = 0; cx < kCols; ++cx) {
          if (cell(cx, y) == 0) continue;
          ++found;
          EXPECT_EQ(cell(cx, y), 1 << k) << "x " << x << " dir " << k;
          EXPECT_EQ(cx - x, kDx[k - 1]) << "x " << x << " dir " << k;
          const int half = (2 * y + (cx & 1)) - (2 * 50 + (x & 1));
          EXPECT_EQ(half, kDhalf[k - 1]) << "x " << x << " dir " << k;
        }
      EXPECT_EQ(found, 1) << "x " << x << " dir " << k;
    }
  }
}

TEST_F(HexFixture, GridEdgesLoseParticlesAndWallsSendThemBack) {
  // Moving up in column 0 from row 1: row 0 after one step, gone after the next.
  clear();
  cell(0, 1) = 1 << 2;
  hexmove();
  EXPECT_EQ(cell(0, 0), 1 << 2);
  hexmove();
  EXPECT_EQ(total(), 0);

  // Moving down into a wall: inside the wall reversed, back where it came from moving up.
  clear();
  cell(10, 11) = lattice::kWall;
  cell(10, 10) = 1 << 5;
  hexmove();
  EXPECT_EQ(cell(10, 11), lattice::kWall | 1 << 2);
  EXPECT_EQ(cell(10, 10), 0);
  hexmove();
  EXPECT_EQ(cell(10, 11), lattice::kWall);
  EXPECT_EQ(cell(10, 10), 1 << 2);

  // A rest particle placed on a wall is gone after the first step; the wall stays.
  clear();
  cell(20, 20) = lattice::kWall | lattice::kRest;
  hexmove();
  EXPECT_EQ(cell(20, 20), lattice::kWall);
}

// The double buffer: the pointer moves 32768 bytes up, then back; the toggle carries over to
// the next run, which then alternates with the grid below.
TEST_F(HexFixture, StepsAlternateBetweenTwoGrids) {
  const std::uint32_t normal = scrbuffptrp;
  hexmove();
  EXPECT_EQ(scrbuffptrp, normal + kHexGridGap);
  hexmove();
  EXPECT_EQ(scrbuffptrp, normal);
  hexmove();
  scrbuffptrp = normal;  // the part's return puts the normal pointer back
  hexmove();
  EXPECT_EQ(scrbuffptrp, normal - kHexGridGap);
}

TEST_F(HexFixture, AWalledBoxKeepsEveryParticle) {
  clear();
  std::uint32_t seed = 12345;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      const bool wall = x < 3 || x > 150 || y < 2 || y > 90 || (x == 80 && y > 30 && y < 60);
      seed = seed * 1103515245u + 12345u;
      cell(x, y) = wall ? lattice::kWall : static_cast<std::uint8_t>((seed >> 16) & 0x7F);
    }
  const int start = total();
  ASSERT_GT(start, 10000);
  for (int i = 0; i < 100; ++i) step();
  EXPECT_EQ(total(), start);
  // Outside the box nothing arrived.
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x)
      if (x < 2 || x > 151 || y < 1 || y > 91) {
        EXPECT_EQ(cell(x, y) & 0x7F, 0) << x << "," << y;
      }
}

// The picture: every cell a 2 x 2 block, even columns on rows 2y and 2y + 1, odd columns one
// screen row lower; read back from the four planes (pixel X of row r is plane X mod 4 of byte
// 80 r + X div 4).
TEST_F(HexFixture, CellsShowAsBlocksWithOddColumnsHalfACellLower) {
  vpc::Regs r;
  r.set_ax(0x13);
  vpc::int86(0x10, r);
  lattice::unchain();
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) cell(x, y) = static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 250);
  hexshow();
  auto pixel = [&](int px, int row) { return m.vga.plane_byte(px % 4, static_cast<std::uint32_t>(80 * row + px / 4)); };
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      if ((x & 1) && y == kRows - 1) continue;
      const int top = 2 * y + (x & 1);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          ASSERT_EQ(pixel(2 * x + dx, top + dy), cell(x, y)) << x << "," << y;
    }
  for (int x = 1; x < kCols; x += 2) {
    EXPECT_EQ(pixel(2 * x, 0), 0) << "row 0 of odd columns keeps the mode set's colour 0";
    EXPECT_EQ(pixel(2 * x + 1, 199), 0) << "odd cells of the last row are not shown";
  }
}

TEST(HexPalette, ShadesByParticleCountWithWallsLikeEmptyCells) {
  auto rgb = [](int v) {
    return std::array<int, 3>{hexpalette[static_cast<std::size_t>(3 * v)], hexpalette[static_cast<std::size_t>(3 * v + 1)],
                              hexpalette[static_cast<std::size_t>(3 * v + 2)]};
  };
  EXPECT_EQ(rgb(0), (std::array<int, 3>{8, 7, 16}));
  EXPECT_EQ(rgb(0x40), (std::array<int, 3>{13, 13, 24}));
  EXPECT_EQ(rgb(0x2A), (std::array<int, 3>{22, 24, 39}));
  EXPECT_EQ(rgb(0x3F), (std::array<int, 3>{36, 41, 62}));
  // All seven particles: the densest cells are the palest blue, every component within 6 bits.
  EXPECT_EQ(rgb(127), (std::array<int, 3>{41, 47, 63}));
  for (int v = 128; v < 256; ++v) EXPECT_EQ(rgb(v), rgb(0)) << v;
  for (std::uint8_t c : hexpalette) EXPECT_LE(c, 63);
}

// The script's pattern number: a new one is copied at once, the same one again is not, and a
// number without a pattern leaves the gas running.
TEST_F(HexFixture, PatternsStartOnANewNumberOnly) {
  hexpatterns = getmem_or_die(kHexPatterns * kCells);
  auto store = vpc::mem(hexpatterns, kHexPatterns * kCells);
  for (int k = 0; k < kHexPatterns; ++k) store[static_cast<std::size_t>(k * kCells + 77)] = static_cast<std::uint8_t>(k + 1);
  struct Case {
    std::int32_t field;
    std::uint8_t want;  // cell 77 after hexpattern, having been set to 200 before
  };
  const Case cases[] = {{5, 6}, {5, 200}, {29, 30}, {30, 200}, {-1, 200}, {INT32_MAX, 200}, {0, 1}};
  for (const Case& c : cases) {
    grid()[77] = 200;
    sync[1] = c.field;
    hexpattern();
    EXPECT_EQ(grid()[77], c.want) << c.field;
  }
  EXPECT_EQ(hexcurrent, 0);
}

// A whole run of each lattice-gas part: the script's row starts it, a later row (staged while
// the part waits for the retrace, as the sound interrupt would) ends it. The part leaves the
// registers of the unchained mode as it found them in mode 13h, gives back the normal grid
// pointer, and has shown one frame per retrace from the pattern the row named.
struct Retraces {
  static inline vpc::Machine* m = nullptr;
  static inline int starts = 0, stop_after = 0;
  static inline bool in_retrace = false;
  static std::uint8_t read(void*, std::uint16_t port) {
    const std::uint8_t v = m->vga.port_read(port);
    const bool now = (v & 0x08) != 0;
    if (now && !in_retrace && ++starts == stop_after) {
      syncro.fill(0);
      syncce.fill(0);
      syncce[0] = 1;  // part 0 from the next frame on
      syncrdy = 1;
    }
    in_retrace = now;
    return v;
  }
};

TEST(HexParts, ARunStartsFromTheRowsPatternAndLeavesTheModeAsFound) {
  struct Case {
    void (*main)();
    int part;
    const std::int32_t* current;
  };
  for (const Case& c : {Case{&mainhex, 3, &hexcurrent}, Case{&mainhexfire, 4, &firecurrent}}) {
    vpc::Machine m;
    reset_effect_state();
    reset_sync();
    scrbuff = getmem_or_die(kScrbuffBytes);
    scrbuffptrp = scrbuff + kScrbuffBelow;
    hexpatterns = getmem_or_die(kHexPatterns * kCells);
    for (int k = 0; k < kFirePatterns; ++k) firepatterns[static_cast<std::size_t>(k)] = getmem_or_die(kFireGridBytes);
    time.store(123456);
    vpc::Regs r;
    r.set_ax(0x13);
    vpc::int86(0x10, r);
    syncro.fill(0);
    syncro[0] = c.part;
    syncro[1] = 2;
    syncro[kFadeSource] = 17;
    syncro[kFadeTarget] = 18;
    syncro[kFadeSpeed] = 1;
    syncce.fill(1);
    syncrdy = 1;
    Retraces::m = &m;
    Retraces::starts = 0;
    Retraces::in_retrace = false;
    Retraces::stop_after = 6;
    vpc::PortHandler spy;
    spy.read = &Retraces::read;
    spy.write = [](void*, std::uint16_t port, std::uint8_t v) { Retraces::m->vga.port_write(port, v); };
    m.ports.claim(0x3DA, spy);

    const std::uint64_t frames = m.runs.frames();
    c.main();
    EXPECT_EQ(*c.current, 2) << c.part;
    EXPECT_EQ(scrbuffptrp, scrbuff + kScrbuffBelow) << c.part;
    EXPECT_EQ(m.runs.frames() - frames, 5u) << c.part << ": one frame per retrace until the new row";
    EXPECT_EQ(m.vga.seq(2), 0x00) << c.part << ": map mask";
    EXPECT_EQ(m.vga.seq(4), 0x0E) << c.part << ": memory mode";
    EXPECT_EQ(m.vga.crtc(0x14), 0x40) << c.part;
    EXPECT_EQ(m.vga.crtc(0x17), 0xA3) << c.part;
    if (c.part == 3) {
      EXPECT_EQ(m.vga.dac()[3 * 127 + 2], 63) << "the densest cells' blue";
    } else {
      // The fade's first step counts the framesteps since the part's entry, not since the
      // clock was last read: one step on entry and one for each of the five frames.
      EXPECT_EQ(pallpos, 6);
    }
  }
}

}  // namespace
}  // namespace modshow
