/*
 * Runs part 4, the fire: the lattice gas of the hex part on cells of two bytes, particle bits then
 * heat, so heat travels with the particles. mainhexfire builds the heat table and starts the
 * palette fade. Then, while the script stays on part 4, it shows, collides, moves and checks for a
 * new pattern each frame, stepping the fade inside the retrace. Collision and display come from
 * lattice; the move is done here so that each cell's new heat is averaged over its own heat and
 * that of every arriving particle.
 */
#include "modshow/effects/hexfire.h"

#include <algorithm>

#include "modshow/effects/hex.h"
#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr int kPart = 4;
constexpr std::uint32_t kFirstPatternBlock = 32768;

std::span<std::uint8_t> grid_at(std::uint32_t linear) { return vpc::mem(linear, kFireGridBytes); }

}  // namespace

std::array<std::uint32_t, 16> firepatterns{};
std::int32_t firecurrent = kNoPattern;
std::uint8_t firetoggle = 0;
lattice::turns fireturns;
// Row s is a summed heat (at most 7 x 255 = 1785 from a cell and six arrivals), and column n is
// the number of heats summed.
std::array<std::array<std::uint8_t, 8>, 2048> heattab{};

void reset_hexfire() {
  firepatterns.fill(0);
  firecurrent = kNoPattern;
  firetoggle = 0;
  fireturns = lattice::turns{};
  heattab = {};
}

void inithexfire() {
  firepatterns[0] = getmem_or_die(kFirstPatternBlock);
  std::uint32_t f = openfile("fire2.dat");
  readfile(f, firepatterns[0], kFireGridBytes);
  closefile(f);
  // Pattern 0 has its own file and block; patterns 1 onwards share one block from fir.dta, with
  // pattern k at (k - 1) x kFireGridBytes.
  const std::uint32_t store = getmem_or_die((kFirePatterns - 1) * kFireGridBytes);
  f = openfile("fir.dta");
  readfile(f, store, (kFirePatterns - 1) * kFireGridBytes);
  closefile(f);
  for (int k = 1; k < kFirePatterns; ++k)
    firepatterns[static_cast<std::size_t>(k)] = store + static_cast<std::uint32_t>(k - 1) * kFireGridBytes;
}

void makeheattab() {
  for (int s = 0; s < 2048; ++s) {
    heattab[static_cast<std::size_t>(s)][0] = 0;
    for (int n = 1; n < 8; ++n)
      heattab[static_cast<std::size_t>(s)][static_cast<std::size_t>(n)] =
          static_cast<std::uint8_t>(std::min(255, std::max(0, s + n - 3) / n));
  }
  vpc::work(vpc::Work::heattab_entry, sizeof heattab);
}

void firepattern() {
  if (lattice::newpattern(sync[1], firecurrent, kFirePatterns))
    lattice::copypattern(firepatterns[static_cast<std::size_t>(firecurrent)], kFireGridBytes);
}

void firecollide() { lattice::collide(grid_at(scrbuffptrp), 2, fireturns); }

void firemove() {
  const std::uint32_t src = lattice::nextgrid(firetoggle, kFireGridGap);
  const auto from = grid_at(src);
  const auto to = grid_at(scrbuffptrp);
  // __restrict lets the compiler assume the two grids do not overlap, so src and scrbuffptrp must
  // differ.
  const std::uint8_t* __restrict in = from.data();
  std::uint8_t* __restrict out = to.data();
  // Each arriving particle brings its cell's heat; the cell's own heat always counts.
  lattice::gather(
      [&]<bool Odd>(int i) {
        // Fixed neighbour offsets by row parity; the second lambda handles cells given explicit
        // neighbour lists, where a negative index means no neighbour.
        constexpr const std::array<int, 6>& o = Odd ? lattice::kOddFrom : lattice::kEvenFrom;
        const std::uint8_t* c = in + 2 * i;
        unsigned v = c[0] & (lattice::kWall | lattice::kRest);
        unsigned sum = c[1];
        unsigned n = 1;
        // Direction k's particle and its heat, when the cell it comes from holds one.
        auto arrive = [&](const std::uint8_t* from, unsigned bit) {
          const unsigned got = from[0] & bit;
          // The mask is all ones when the particle is there and zero otherwise, so the heat is
          // added and n grows by one without a branch.
          const unsigned mask = 0u - static_cast<unsigned>(got != 0);
          v |= got;
          sum += from[1] & mask;
          n -= mask;
        };
        arrive(c + 2 * o[0], 0x02);
        arrive(c + 2 * o[1], 0x04);
        arrive(c + 2 * o[2], 0x08);
        arrive(c + 2 * o[3], 0x10);
        arrive(c + 2 * o[4], 0x20);
        arrive(c + 2 * o[5], 0x40);
        // The cell keeps its wall and rest bits; the gathered state is mapped through
        // lattice::reflect.
        out[2 * i] = lattice::reflect[v];
        out[2 * i + 1] = heattab[sum][n];
      },
      [&](int i, const int* from) {
        unsigned v = in[2 * i] & (lattice::kWall | lattice::kRest);
        unsigned sum = in[2 * i + 1];
        unsigned n = 1;
        for (int k = 0; k < 6; ++k) {
          if (from[k] < 0) continue;
          const std::uint8_t* nb = in + 2 * from[k];
          if (!(nb[0] & (2u << k))) continue;
          v |= 2u << k;
          sum += nb[1];
          ++n;
        }
        out[2 * i] = lattice::reflect[v];
        out[2 * i + 1] = heattab[sum][n];
      });
  vpc::work(vpc::Work::fire_move_cell, lattice::kCells);
}

void fireshow() { lattice::show(grid_at(scrbuffptrp), 2, 1); }

void mainhexfire() {
  const std::uint32_t saved = scrbuffptrp;
  set_video_mode(0x13);
  // The fade's first framestep count starts from the part's entry, not from whenever the
  // clock was last read.
  time.store(0);
  firecurrent = kNoPattern;
  lattice::unchain();
  makeheattab();
  vpc::vga_fill(0, 0, 16000);
  getsync();
  if (partnum() == kPart) {
    setpall();
    firepattern();
    wait_retrace_start();
    wait_retrace_end();
    do {
      fireshow();
      vpc::frame_presented();
      firecollide();
      firemove();
      firepattern();
      (void)frame_steps();
      wait_retrace_start();
      // Steps the fade inside the retrace; it returns early when the source palette is unchanged
      // and the speed is 0.
      resetpall();
      wait_retrace_end();
      getsync();
    } while (partnum() == kPart);
  }
  lattice::rechain();
  scrbuffptrp = saved;
}

}  // namespace modshow
