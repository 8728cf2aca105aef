/*
 * Counts time with the real-time clock's periodic interrupt. hookrtc puts rtcirq on vector 70h,
 * and rtcirq adds kClockStep to `time` on each tick. frame_steps takes and clears that count to
 * give the main flow its framesteps. freertc restores the saved mask, vector and register B.
 */
#include "modshow/kernel/timebase.h"

#include "modshow/kernel/services.h"
#include "vpc/pc.h"

namespace modshow {

std::atomic<std::uint32_t> time{0};
std::int32_t temptime = 0;
rtcsave_t rtcsave;

namespace {
constexpr std::uint8_t kRtcIndex = 0x70;
constexpr std::uint8_t kRtcData = 0x71;
constexpr std::uint16_t kSlaveMask = 0xA1;
constexpr std::uint8_t kVector = 0x70;

std::uint8_t read_cmos(std::uint8_t index) {
  vpc::outp(kRtcIndex, index);
  return vpc::inp(kRtcData);
}

void write_cmos(std::uint8_t index, std::uint8_t v) {
  vpc::outp(kRtcIndex, index);
  vpc::outp(kRtcData, v);
}
}  // namespace

void rtcirq() {
  time.fetch_add(kClockStep);
  (void)read_cmos(0x0C);
  vpc::outp(0xA0, 0x20);
  vpc::outp(0x20, 0x20);
}

void hookrtc() {
  const std::uint8_t mask = vpc::inp(kSlaveMask);
  rtcsave.slave_mask = mask;
  vpc::outp(kSlaveMask, mask | 0x01);
  rtcsave.vector70 = getvect(kVector);
  setvect(kVector, vpc::far_of(&rtcirq));
  vpc::outp(kSlaveMask, static_cast<std::uint8_t>(mask & ~0x01));
  std::uint8_t b;
  do {
    b = read_cmos(0x0B);
  } while (b & 0x80);
  rtcsave.reg_b = b;
  // 40h enables the periodic interrupt; freertc writes back the saved value.
  write_cmos(0x0B, b | 0x40 | 0x08);
  time.store(0);
}

void freertc() {
  vpc::outp(kSlaveMask, rtcsave.slave_mask | 0x01);
  setvect(kVector, rtcsave.vector70);
  vpc::outp(kSlaveMask, rtcsave.slave_mask);
  write_cmos(0x0B, rtcsave.reg_b);
}

int steps_for(std::int32_t t) {
  int steps = 1;
  // Gives 1 plus the whole framesteps in t: t of 2.5 framesteps gives 3, and any t under one
  // framestep, negative included, gives 1.
  for (std::int32_t c = t - framestep; c >= 0; c -= framestep) ++steps;
  return steps;
}

int frame_steps() {
  temptime = static_cast<std::int32_t>(time.exchange(0)) - kFrameAllowance;
  return steps_for(temptime);
}

}  // namespace modshow
