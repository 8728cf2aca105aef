/*
 * Runs part 3: inithex loads all 30 patterns into one block. While the script stays on part 3,
 * mainhex shows the grid, collides, moves and checks for a new pattern once per retrace, on the
 * grid of one byte per cell at scrbuffptrp. On leaving it restores the chained video layout and
 * scrbuffptrp.
 */
#include "modshow/effects/hex.h"

#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint32_t kPatternBytes = lattice::kCells;
constexpr int kPart = 3;

// Blue-grey shades by the number of particles in a cell (0..7); walls look like empty cells.
constexpr std::uint8_t kShade[8][3] = {{8, 7, 16},   {13, 13, 24}, {17, 18, 31}, {22, 24, 39},
                                       {27, 30, 47}, {31, 35, 54}, {36, 41, 62}, {41, 47, 63}};

constexpr std::array<std::uint8_t, 768> make_palette() {
  std::array<std::uint8_t, 768> p{};
  for (int v = 0; v < 256; ++v) {
    // Values below 128 shade by their count of set bits, e.g. 23h has 3 bits and gets {22, 24,
    // 39}; 128 and above get the empty shade.
    const int n = v < 128 ? __builtin_popcount(static_cast<unsigned>(v)) : 0;
    for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>(3 * v + c)] = kShade[n][c];
  }
  return p;
}

std::span<std::uint8_t> grid_at(std::uint32_t linear) { return vpc::mem(linear, kPatternBytes); }

}  // namespace

std::uint32_t hexpatterns = 0;
std::int32_t hexcurrent = kNoPattern;
std::uint8_t hextoggle = 0;
lattice::turns hexturns;
const std::array<std::uint8_t, 768> hexpalette = make_palette();

void reset_hex() {
  hexpatterns = 0;
  hexcurrent = kNoPattern;
  hextoggle = 0;
  hexturns = lattice::turns{};
}

void inithex() {
  // One block of 30 x kCells bytes, with pattern k at offset k x kCells.
  hexpatterns = getmem_or_die(kHexPatterns * kPatternBytes);
  const std::uint32_t f = openfile("grt.dta");
  readfile(f, hexpatterns, kHexPatterns * kPatternBytes);
  closefile(f);
}

void hexpattern() {
  if (lattice::newpattern(sync[1], hexcurrent, kHexPatterns))
    lattice::copypattern(hexpatterns + static_cast<std::uint32_t>(hexcurrent) * kPatternBytes, kPatternBytes);
}

void hexcollide() { lattice::collide(grid_at(scrbuffptrp), 1, hexturns); }

void hexmove() {
  const std::uint32_t src = lattice::nextgrid(hextoggle, kHexGridGap);
  lattice::propagate(grid_at(src), grid_at(scrbuffptrp), 1);
}

void hexshow() { lattice::show(grid_at(scrbuffptrp), 1, 0); }

void mainhex() {
  const std::uint32_t saved = scrbuffptrp;
  set_video_mode(0x13);
  hexcurrent = kNoPattern;
  lattice::unchain();
  getsync();
  if (partnum() == kPart) {
    hexpattern();
    wait_retrace_start();
    // The palette is written during a retrace, before the first frame is shown.
    write_dac(hexpalette);
    wait_retrace_end();
    do {
      hexshow();
      vpc::frame_presented();
      hexcollide();
      hexmove();
      hexpattern();
      wait_retrace_start();
      wait_retrace_end();
      getsync();
    } while (partnum() == kPart);
  }
  lattice::rechain();
  // Restored so the next part starts from the buffer it was given.
  scrbuffptrp = saved;
}

}  // namespace modshow
