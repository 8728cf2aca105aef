/*
 * Busy-waits on bit 3 of the VGA input status register, one loop until it is set and the other
 * until it clears.
 */
#include "modshow/effects/retrace.h"

#include "vpc/pc.h"

namespace modshow {

namespace {
constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr std::uint8_t kVerticalRetrace = 0x08;
}  // namespace

void wait_retrace_start() {
  while ((vpc::inp(kInputStatus) & kVerticalRetrace) == 0) {
  }
}

void wait_retrace_end() {
  while ((vpc::inp(kInputStatus) & kVerticalRetrace) != 0) {
  }
}

}  // namespace modshow
