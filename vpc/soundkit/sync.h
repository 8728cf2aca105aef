// Sync detection: the row starts that the output saw after each rendered chunk, handed to the
// program from the kit's timer interrupt once virtual time has reached them: play_info follows
// the row, and every sync command of the row, in channel order, becomes the last sync value,
// a call of the registered routine and a "sync" event in the log.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "vpc/core/clock.h"
#include "vpc/soundkit/engine.h"
#include "vpc/soundkit/soundkit.h"
#include "vpc/soundkit/xm_file.h"

namespace vpc {
class Machine;
}

namespace vpc::soundkit {

class SyncTracker {
 public:
  // Follows a module from its start; `layout` must outlive the tracking.
  void start(const XmLayout* layout);
  void stop();
  void set_routine(SyncRoutine r) { routine_ = r; }

  // After each rendered chunk: the engine's position and the virtual time the chunk ends at.
  // A position different from the last one is a row start, due at `seen_at`.
  void after_chunk(const Position& p, ns_t seen_at);
  // From the timer interrupt: handles the row starts due by `now`, in order (the interrupt
  // that first comes at or after a row's `seen_at` hands it over).
  void dispatch(Machine& m, ns_t now);

  // Sees every handled row start (for trace tools and tests): the time the output saw it (the
  // end of the chunk that started it), position, sync commands (null when none).
  std::function<void(ns_t, const Position&, const std::vector<SyncCell>*)> row_observer;

 private:
  struct RowStart {
    Position pos;
    ns_t due;
  };
  const XmLayout* layout_ = nullptr;
  Position last_;
  std::deque<RowStart> queue_;
  SyncRoutine routine_ = nullptr;
};

}  // namespace vpc::soundkit
