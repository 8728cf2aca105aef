#include "vpc/host/stream_wait.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>

#include "vpc/host/signals.h"

namespace vpc::host {

namespace {
// How long a wait for room lasts before it looks whether a stop was asked.
constexpr int kStopCheckMs = 50;
}  // namespace

bool StreamWait::wait_for_room(int fd) {
  // Without a stop the wait is as long as the reader likes; the bounded poll closes the gap in
  // which a signal lands between the look at stop_asked() and the poll.
  int timeout_ms = kStopCheckMs;
  if (stop_asked()) {
    const Clock::time_point now = Clock::now();
    if (!give_up_at_) give_up_at_ = now + kStalledGrace;
    if (now >= *give_up_at_) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*give_up_at_ - now).count();
    timeout_ms = static_cast<int>(std::min<std::int64_t>(left, kStopCheckMs));
  }
  // Room for the bytes, an interruption or the time up: the write is tried again either way.
  pollfd p{fd, POLLOUT, 0};
  ::poll(&p, 1, timeout_ms);
  return true;
}

}  // namespace vpc::host
