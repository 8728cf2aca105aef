// The wait of a write to a stream (a pipe, a fifo, a terminal, a socket) whose reader has no
// room for more bytes. Without a stop signal the write waits as long as the reader likes: a
// slow reader holds the run back and gets every byte. Once a stop signal has come (signals.h),
// a reader that takes nothing for kStalledGrace cuts the stream: the writer keeps what reached
// it and drops the rest, so that a stalled reader cannot keep the run from ending. A reader
// takes bytes when the stream's queue shrinks, not only when a write goes: a pipe has room for
// a write only once a whole page of it has been read, which a slow reader may take longer than
// the grace to read. The system tells a pipe's or fifo's queue byte by byte; a socket's only as
// whole writes are read, and a pseudo-terminal's not at all, so there a reader counts as taking
// bytes only once a write goes or a whole queued write is read.
#pragma once
#include <chrono>
#include <optional>

namespace vpc::host {

// How long a stream's reader may take nothing, once a stop is asked, before the stream is cut.
inline constexpr std::chrono::milliseconds kStalledGrace{500};

class StreamWait {
 public:
  // Waits a while (in poll(), which a signal interrupts) for room in the stream `fd`: true when
  // the write is to be tried again, false when the stream is to be cut.
  bool wait_for_room(int fd);
  // The reader took bytes: the grace starts afresh at its next stall.
  void took() {
    give_up_at_.reset();
    queued_ = -1;
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> give_up_at_;  // set once a stop is asked and the reader stalls
  long queued_ = -1;  // the bytes the stream held at the last look, or -1 (not known)
};

}  // namespace vpc::host
