// Part 3, "hex": the lattice gas of lattice.h on two grids in the work buffer, one automaton step
// per displayed frame, started from one of 30 patterns that the script picks row by row and
// shown through a palette by particle count.
#pragma once
#include <array>
#include <cstdint>

#include "modshow/effects/lattice.h"

namespace modshow {

constexpr int kHexPatterns = 30;
constexpr std::uint32_t kHexGridGap = 32768;  // bytes between the two grids
constexpr std::int32_t kNoPattern = INT32_MIN;  // 80000000h: no pattern copied yet

extern std::uint32_t hexpatterns;    // linear address of the 30 patterns from "grt.dta"
extern std::int32_t hexcurrent;      // the pattern number last copied
extern std::uint8_t hextoggle;       // 0: the next step writes 32768 bytes above, 1: below
extern lattice::turns hexturns;
extern const std::array<std::uint8_t, 768> hexpalette;

void hexpattern();
void hexcollide();
void hexmove();
void hexshow();

}  // namespace modshow
