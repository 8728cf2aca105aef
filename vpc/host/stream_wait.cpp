#include "vpc/host/stream_wait.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "vpc/host/signals.h"

namespace vpc::host {

namespace {
// How long a wait for room lasts before it looks whether a stop was asked.
constexpr int kStopCheckMs = 50;

// The bytes written to the stream `fd` that its reader has not taken yet, or -1 when the
// system does not tell: a pipe's or fifo's contents, a terminal's or socket's output queue.
long queued_bytes(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  int n = 0;
  if (::ioctl(fd, S_ISFIFO(st.st_mode) ? FIONREAD : TIOCOUTQ, &n) != 0) return -1;
  return n;
}
}  // namespace

bool StreamWait::wait_for_room(int fd) {
  // Without a stop the wait is as long as the reader likes; the bounded poll closes the gap in
  // which a signal lands between the look at stop_asked() and the poll.
  int timeout_ms = kStopCheckMs;
  if (stop_asked()) {
    const Clock::time_point now = Clock::now();
    // The grace runs from the last time the reader was seen to take bytes.
    const long queued = queued_bytes(fd);
    if (!give_up_at_ || (queued >= 0 && queued_ >= 0 && queued < queued_)) give_up_at_ = now + kStalledGrace;
    queued_ = queued;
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
