// Part 4, "hexfire": the lattice gas of lattice.h with a heat byte in every cell. A cell's new
// heat is the average of its own and its arriving particles' old heat, less a little cooling,
// looked up in `heattab`; only the heat is shown, through the crossfader's fire palettes.
#pragma once
#include <array>
#include <cstdint>

#include "modshow/effects/lattice.h"

namespace modshow {

constexpr int kFirePatterns = 6;
constexpr std::uint32_t kFireGridBytes = 2 * lattice::kCells;  // (state, heat) per cell
constexpr std::uint32_t kFireGridGap = 65536;

extern std::array<std::uint32_t, 16> firepatterns;  // linear addresses; entries 0..5 filled
extern std::int32_t firecurrent;
extern std::uint8_t firetoggle;
extern lattice::turns fireturns;
// Entry [S][n] for a heat sum S and n contributors (1..7): min(255, max(0, S + n - 3) div n).
extern std::array<std::array<std::uint8_t, 8>, 2048> heattab;

void makeheattab();
void firepattern();
void firecollide();
void firemove();
void fireshow();

}  // namespace modshow
