// The hexagonal lattice gas that the hex and hexfire parts run: a 160 x 100 grid of byte cells
// (bit 0 a rest particle, bits 1..6 a particle moving in direction 1..6, bit 7 a wall), the
// collision by a table of states with equal particle count and momentum, dealt out in turn by
// one counter per class size, the propagation that gathers each cell from its six neighbours
// (odd columns sit half a cell lower), the reflection at walls, and the unchained 320 x 200
// display of a grid as 2 x 2 pixel blocks.
//
// Directions as seen on the screen (rows grow downward): 1 up-right, 2 up, 3 up-left,
// 4 down-left, 5 down, 6 down-right; k and k + 3 are opposite.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace modshow::lattice {

constexpr int kCols = 160;
constexpr int kRows = 100;
constexpr int kCells = kCols * kRows;
constexpr std::uint8_t kRest = 0x01;
constexpr std::uint8_t kWall = 0x80;

// One record per state 0..127: byte 0 the size n of the state's class, bytes 1..n the class's
// states (the state itself first, the others ascending), the rest 0.
using outcome = std::array<std::uint8_t, 8>;
extern const std::array<outcome, 128> outcomes;

// Choice row of class size n (2..5): entry c is (c mod n) + 1, the record byte to take (row 1,
// all 1, serves the classes of one state).
extern const std::array<std::array<std::uint8_t, 256>, 6> choicerows;

// The turn counter of each class size (index n), 1 at start, shared by every cell and class of
// that size; each part keeps its own set for the whole program.
struct turns {
  std::array<std::uint8_t, 6> counter{1, 1, 1, 1, 1, 1};
};

// A wall cell with its moving particles reversed and the rest particle dropped; other cells as
// they are.
extern const std::array<std::uint8_t, 256> reflect;

// The particles a cell holds, the rest particle and the wall bit's place not counted twice:
// bits 0..6.
int particles(std::uint8_t cell);

// Collides the state bytes of a grid in place, cells 15999 down to 0; `stride` is the bytes per
// cell (the state is the first byte of a cell).
void collide(std::span<std::uint8_t> grid, int stride, turns& t);

// Where each direction's particle arrives from: the column and row offsets by column parity
// (0 even, 1 odd) and direction index k - 1.
constexpr int kFromDx[2][6] = {{-1, 0, 1, 1, 0, -1}, {-1, 0, 1, 1, 0, -1}};
constexpr int kFromDy[2][6] = {{0, 1, 0, -1, -1, -1}, {1, 1, 1, 0, -1, 0}};

// Offsets of the cells that directions 1..6 arrive from, for an inner cell of an even and of
// an odd column.
constexpr std::array<int, 6> kEvenFrom = {-1, kCols, 1, 1 - kCols, -kCols, -1 - kCols};
constexpr std::array<int, 6> kOddFrom = {kCols - 1, kCols, kCols + 1, 1, -kCols, -1};

// Visits every cell of the grid once: `inner.operator()<odd>(index)` for the cells of the inner
// rows and columns, whose neighbours lie at the fixed offsets of their column's parity
// (kEvenFrom, kOddFrom; no bounds tests), and
// `border(index, from)` for the cells of the first and last row and column, where from[k - 1]
// is the index of the cell that direction k's particle arrives from, or -1 when that neighbour
// lies outside the grid.
template <class Inner, class Border>
void gather(Inner&& inner, Border&& border) {
  int from[6];
  auto edge = [&](int x, int y) {
    const int p = x & 1;
    for (int k = 0; k < 6; ++k) {
      const int nx = x + kFromDx[p][k], ny = y + kFromDy[p][k];
      from[k] = nx < 0 || nx >= kCols || ny < 0 || ny >= kRows ? -1 : ny * kCols + nx;
    }
    border(y * kCols + x, static_cast<const int*>(from));
  };
  for (int x = 0; x < kCols; ++x) edge(x, 0);
  for (int y = 1; y < kRows - 1; ++y) {
    const int row = y * kCols;
    edge(0, y);
    inner.template operator()<true>(row + 1);
    for (int x = 2; x < kCols - 2; x += 2) {
      inner.template operator()<false>(row + x);
      inner.template operator()<true>(row + x + 1);
    }
    inner.template operator()<false>(row + kCols - 2);
    edge(kCols - 1, y);
  }
  for (int x = 0; x < kCols; ++x) edge(x, kRows - 1);
}

// Propagation of the state bytes from `src` into `dst` (both `stride` bytes per cell), with the
// wall reflection applied to the new grid. Heat bytes, if any, are left to the caller.
void propagate(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, int stride);

// The two grids of a part in the work buffer: the grid a step writes lies `gap` bytes above the
// current one when the toggle is 0 and below it when it is 1. Flips the toggle, moves
// `scrbuffptrp` to the new grid and returns the address of the grid stepped from.
std::uint32_t nextgrid(std::uint8_t& toggle, std::uint32_t gap);

// The script's pattern number: true (and `current` := `want`) when `want` names one of the
// `count` patterns and differs from the current one. Other numbers keep the running gas.
bool newpattern(std::int32_t want, std::int32_t& current, int count);
// Copies a pattern of `bytes` bytes at `from` into the grid at `scrbuffptrp`.
void copypattern(std::uint32_t from, std::uint32_t bytes);

// The unchained 320 x 200 mode made from mode 13h, and mode 13h's own values again.
void unchain();
void rechain();

// Shows a grid's cells (`stride` bytes per cell, the shown byte at `pick` within a cell) as
// 2 x 2 pixel blocks in the unchained mode: even columns on screen rows 2y and 2y + 1, odd
// columns one row lower, the odd cells of the last grid row not shown.
void show(std::span<const std::uint8_t> grid, int stride, int pick);

}  // namespace modshow::lattice
