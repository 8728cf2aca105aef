// The player's fixed tables: the ProTracker period table (16 finetune rows of 36 periods, the
// rows stored one after the other), the vibrato half-sine and the invert-loop speeds.
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

constexpr int kPeriodRows = 16;
constexpr int kPeriodsPerRow = 36;
constexpr int kPeriodCount = kPeriodRows * kPeriodsPerRow;
// Smallest and largest period of the table: every period handed to a device lies in this range.
constexpr std::uint16_t kMinPeriod = 108;
constexpr std::uint16_t kMaxPeriod = 907;

extern const std::array<std::uint16_t, kPeriodCount> periodtab;
extern const std::array<std::uint8_t, 32> vibtab;
extern const std::array<std::uint8_t, 16> funktab;

// Entry `index` of finetune row `row`, counting on into the following rows; an index past the
// table's end yields its last entry.
std::uint16_t periodat(int row, int index);

// The first index 0..35 of finetune row `row` whose period is at most `period`, or -1.
int periodindex(int row, std::uint16_t period);

}  // namespace modshow
