// Virtual time of the machine: signed 64-bit nanoseconds since power-on.
#pragma once
#include <cstdint>

namespace vpc {

using ns_t = std::int64_t;

constexpr ns_t kNsPerUs = 1000;
constexpr ns_t kNsPerMs = 1000 * kNsPerUs;
constexpr ns_t kNsPerSecond = 1000 * kNsPerMs;

// The PC's timer crystal: 14.31818 MHz / 12.
constexpr std::int64_t kPitHzNum = 14318180;
constexpr std::int64_t kPitHzDen = 12;

}  // namespace vpc
