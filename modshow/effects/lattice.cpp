/*
 * Builds the lattice gas's lookup tables and runs the gas a step at a time. `collide` replaces
 * each cell with a state from its class record: a state with the same particle count and momentum.
 * `propagate` gathers each cell's incoming bits from its neighbours into the other grid and
 * applies the wall reflection. `nextgrid` alternates a part's two grids through `scrbuffptrp`.
 * `show`, `unchain` and `rechain` write the VGA index/data port pairs directly to draw a grid as 2
 * x 2 blocks.
 */
#include "modshow/effects/lattice.h"

#include <algorithm>

#include "modshow/effects/shared.h"

#include "vpc/pc.h"

namespace modshow::lattice {

namespace {

// Direction k's unit vector in the lattice basis (e1 = direction 1, e2 = direction 2): the six
// directions are e1, e2, e2 - e1, -e1, -e2, e1 - e2, so every momentum sum is a pair of
// integers.
constexpr int kMoveA[6] = {1, 0, -1, -1, 0, 1};
constexpr int kMoveB[6] = {0, 1, 1, 0, -1, -1};

// A state's particle count and lattice momentum; states with equal signatures form one collision
// class.
struct signature {
  int count = 0, a = 0, b = 0;
  constexpr bool operator==(const signature&) const = default;
};

// The rest bit adds to the count but not the momentum. Example: 0x12 (directions 1 and 4) gives
// count 2, a = 1 - 1 = 0, b = 0.
constexpr signature sign_of(int s) {
  signature g;
  g.count = s & 1;
  for (int k = 0; k < 6; ++k) {
    if (s & (2 << k)) {
      ++g.count;
      g.a += kMoveA[k];
      g.b += kMoveB[k];
    }
  }
  return g;
}

// Example: the states with count 2 and momentum 0 are 0x12, 0x24 and 0x48. So record 0x12 is {3,
// 12h, 24h, 48h, 0, ...} and record 0x24 is {3, 24h, 12h, 48h, 0, ...}.
constexpr std::array<outcome, 128> make_outcomes() {
  std::array<outcome, 128> t{};
  for (int s = 0; s < 128; ++s) {
    const signature g = sign_of(s);
    outcome& r = t[static_cast<std::size_t>(s)];
    int n = 1;
    r[1] = static_cast<std::uint8_t>(s);
    for (int o = 0; o < 128; ++o)
      if (o != s && sign_of(o) == g) r[static_cast<std::size_t>(++n)] = static_cast<std::uint8_t>(o);
    r[0] = static_cast<std::uint8_t>(n);
  }
  return t;
}

// The outcome records extended to all 256 cell values: a wall is a class of its own.
constexpr std::array<outcome, 256> make_settled() {
  const std::array<outcome, 128> gas = make_outcomes();
  std::array<outcome, 256> t{};
  for (int s = 0; s < 256; ++s) {
    if (s < 128) {
      t[static_cast<std::size_t>(s)] = gas[static_cast<std::size_t>(s)];
    } else {
      t[static_cast<std::size_t>(s)] = {1, static_cast<std::uint8_t>(s), 0, 0, 0, 0, 0, 0};
    }
  }
  return t;
}

// Row 0 stays all zero; it is never indexed because every record's size byte is at least 1.
constexpr std::array<std::array<std::uint8_t, 256>, 6> make_choicerows() {
  std::array<std::array<std::uint8_t, 256>, 6> t{};
  for (int n = 1; n <= 5; ++n)
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(n)][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c % n + 1);
  return t;
}

// Swaps bits 1..3 with bits 4..6, so direction k becomes k + 3, and bit 0 is not copied. Example:
// 82h (wall, direction 1) becomes 90h (wall, direction 4).
constexpr std::array<std::uint8_t, 256> make_reflect() {
  std::array<std::uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    if (v & kWall) {
      t[static_cast<std::size_t>(v)] =
          static_cast<std::uint8_t>(kWall | ((v & 0x0E) << 3) | ((v & 0x70) >> 3));
    } else {
      t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
    }
  }
  return t;
}

// VGA CRTC index port 3D4h and data port 3D5h; `sequencer` does the same through 3C4h/3C5h.
void crtc(std::uint8_t index, std::uint8_t v) {
  vpc::outp(0x3D4, index);
  vpc::outp(0x3D5, v);
}

void sequencer(std::uint8_t index, std::uint8_t v) {
  vpc::outp(0x3C4, index);
  vpc::outp(0x3C5, v);
}

}  // namespace

const std::array<outcome, 128> outcomes = make_outcomes();
const std::array<std::array<std::uint8_t, 256>, 6> choicerows = make_choicerows();
const std::array<std::uint8_t, 256> reflect = make_reflect();

namespace {
const std::array<outcome, 256> settled = make_settled();
}  // namespace

int particles(std::uint8_t cell) { return __builtin_popcount(cell & 0x7F); }

void collide(std::span<std::uint8_t> grid, int stride, turns& t) {
  std::uint8_t* cells = grid.data();
  std::uint64_t chosen = 0;
  // The shared counters advance in this fixed cell order, so the same grid and counters always
  // produce the same result.
  for (int i = kCells - 1; i >= 0; --i) {
    std::uint8_t& s = cells[i * stride];
    // Walls and classes of one state keep their cell; counting their turns on the spare
    // counter 1 (never read for a choice) keeps the loop free of branches.
    const outcome& r = settled[s];
    const std::uint8_t n = r[0];
    // The counter is a byte and wraps at 256. Example: n = 3 and the counter goes 1 to 2;
    // choicerows[3][2] = 3, so the cell takes record byte 3, the class's third state.
    const std::uint8_t c = ++t.counter[n];
    s = r[choicerows[n][c]];
    chosen += n != 1;
  }
  vpc::work(vpc::Work::lattice_collide_cell, kCells);
  vpc::work(vpc::Work::lattice_collide_choice, chosen);
}

namespace {

template <int S>
void propagate_cells(const std::uint8_t* __restrict in, std::uint8_t* __restrict out) {
  gather(
      [&]<bool Odd>(int i) {
        // The offsets count cells, so they are scaled by S bytes per cell.
        constexpr const std::array<int, 6>& o = Odd ? kOddFrom : kEvenFrom;
        const std::uint8_t* c = in + i * S;
        // Each neighbour gives only the bit of the direction travelling from it into this cell;
        // the cell keeps its own wall and rest bits.
        const unsigned v = (c[0] & (kWall | kRest)) | (c[o[0] * S] & 0x02) | (c[o[1] * S] & 0x04) |
                           (c[o[2] * S] & 0x08) | (c[o[3] * S] & 0x10) | (c[o[4] * S] & 0x20) |
                           (c[o[5] * S] & 0x40);
        out[i * S] = reflect[v];
      },
      [&](int i, const int* from) {
        unsigned v = in[i * S] & (kWall | kRest);
        for (int k = 0; k < 6; ++k)
          if (from[k] >= 0) v |= in[from[k] * S] & (2u << k);
        out[i * S] = reflect[v];
      });
}

}  // namespace

void propagate(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, int stride) {
  // Any stride other than 2 is handled as 1.
  if (stride == 2) {
    propagate_cells<2>(src.data(), dst.data());
  } else {
    propagate_cells<1>(src.data(), dst.data());
  }
  vpc::work(vpc::Work::lattice_move_cell, kCells);
}

// Example: with toggle 0 and the pointer at A, it returns A, leaves `scrbuffptrp` at A + gap and
// sets toggle to 1. The next call returns A + gap and moves the pointer back to A.
std::uint32_t nextgrid(std::uint8_t& toggle, std::uint32_t gap) {
  const std::uint32_t src = scrbuffptrp;
  scrbuffptrp = toggle == 0 ? src + gap : src - gap;
  toggle ^= 1;
  return src;
}

bool newpattern(std::int32_t want, std::int32_t& current, int count) {
  if (want == current || want < 0 || want >= count) return false;
  current = want;
  return true;
}

// The copy lands at `scrbuffptrp`, in whichever grid `nextgrid` last selected.
void copypattern(std::uint32_t from, std::uint32_t bytes) {
  const auto src = vpc::mem(from, bytes);
  const auto dst = vpc::mem(scrbuffptrp, bytes);
  std::copy(src.begin(), src.end(), dst.begin());
  vpc::work(vpc::Work::memory_byte, bytes);
}

// CRTC 14h = 0 drops doubleword addressing and 17h = E3h selects byte mode. Sequencer memory mode
// 06h turns chain-4 off, and map mask 0Fh enables all four planes.
void unchain() {
  crtc(0x14, 0x00);
  crtc(0x17, 0xE3);
  sequencer(0x04, 0x06);
  sequencer(0x02, 0x0F);
}

// Writes go to no plane first, then the three mode registers take their mode 13h values again.
void rechain() {
  sequencer(0x02, 0x00);
  crtc(0x14, 0x40);
  crtc(0x17, 0xA3);
  sequencer(0x04, 0x0E);
}

void show(std::span<const std::uint8_t> grid, int stride, int pick) {
  // One screen row of a parity's cells: byte b holds cell 2b + parity, doubled by the map mask
  // into two planes (two pixels).
  std::array<std::uint8_t, kCols / 2> line{};
  auto fill = [&](int y, int parity) {
    // `pick` selects the byte within a cell. Example: stride 2 with pick 1 reads each cell's
    // second byte.
    const std::uint8_t* row = grid.data() + static_cast<std::size_t>(y * kCols * stride + pick);
    for (int b = 0; b < kCols / 2; ++b) line[static_cast<std::size_t>(b)] = row[(2 * b + parity) * stride];
  };
  // Map mask 3 selects planes 0 and 1, so byte b paints pixels 4b and 4b + 1. Each line is written
  // at offsets 160y and 160y + 80, which are screen rows 2y and 2y + 1.
  sequencer(0x02, 0x03);
  for (int y = 0; y < kRows; ++y) {
    fill(y, 0);
    vpc::vga_write_block(static_cast<std::uint32_t>(160 * y), line.data(), 80);
    vpc::vga_write_block(static_cast<std::uint32_t>(160 * y + 80), line.data(), 80);
  }
  // Planes 2 and 3 paint pixels 4b + 2 and 4b + 3 on rows 2y + 1 and 2y + 2. The loop stops before
  // the last grid row because 2 * 99 + 2 = 200 lies past the screen.
  sequencer(0x02, 0x0C);
  for (int y = 0; y < kRows - 1; ++y) {
    fill(y, 1);
    vpc::vga_write_block(static_cast<std::uint32_t>(160 * y + 80), line.data(), 80);
    vpc::vga_write_block(static_cast<std::uint32_t>(160 * y + 160), line.data(), 80);
  }
  vpc::work(vpc::Work::lattice_cell_shown, kCells);
}

}  // namespace modshow::lattice
