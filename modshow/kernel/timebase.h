// The real-time clock's periodic interrupt as the show's time base: `rtcirq` adds 977 us to
// `time` 1024 times a second; each frame a part takes `time` and advances its motion by one
// step per 70 Hz display frame that has passed, at least once.
#pragma once
#include <atomic>
#include <cstdint>

#include "vpc/pc.h"

namespace modshow {

constexpr std::int32_t framestep = 14286;  // one frame of the 70 Hz display, in microseconds
constexpr std::uint32_t kClockStep = 977;  // one clock interrupt, rounded up to whole us
constexpr std::int32_t kFrameAllowance = framestep - static_cast<std::int32_t>(kClockStep);

// Microseconds since the last read; written by the clock interrupt, read-and-cleared by parts.
extern std::atomic<std::uint32_t> time;
extern std::int32_t temptime;

struct rtcsave_t {
  vpc::FarPtr vector70;
  std::uint8_t reg_b = 0;
  std::uint8_t slave_mask = 0;
};
extern rtcsave_t rtcsave;

void hookrtc();
void freertc();
void rtcirq();

// The frame-timing rule: takes `time` (zeroing it), stores `temptime` and returns how many
// motion steps this frame advances: 1 + temptime div framestep, and 1 for a negative temptime.
int frame_steps();
// The same count for a given temptime (the palette fader repeats its steps by it).
int steps_for(std::int32_t temptime_us);

}  // namespace modshow
