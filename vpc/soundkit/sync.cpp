/*
 * Queues each new engine position reported after a rendered chunk, with the time it becomes due,
 * and drains the queue from the timer interrupt once virtual time reaches it. start must come
 * before after_chunk records anything, and stop empties the queue so no old row is handed over
 * later.
 */
#include "vpc/soundkit/sync.h"

#include "vpc/machine/machine.h"

namespace vpc::soundkit {

void SyncTracker::start(const XmLayout* layout) {
  layout_ = layout;
  last_ = Position{};
  queue_.clear();
}

void SyncTracker::stop() {
  layout_ = nullptr;
  queue_.clear();
}

void SyncTracker::after_chunk(const Position& p, ns_t seen_at) {
  // A repeated position is the same row still playing. A negative order is dropped without
  // becoming last_.
  if (!layout_ || p == last_ || p.order < 0) return;
  last_ = p;
  queue_.push_back(RowStart{p, seen_at});
}

void SyncTracker::dispatch(Machine& m, ns_t now) {
  while (!queue_.empty() && queue_.front().due <= now && layout_) {
    const RowStart rs = queue_.front();
    queue_.pop_front();
    play_info.position = static_cast<std::uint32_t>(rs.pos.order);
    play_info.pattern = static_cast<std::uint32_t>(rs.pos.pattern);
    play_info.row = static_cast<std::uint32_t>(rs.pos.row);
    const std::vector<SyncCell>* cells = layout_->row_syncs(rs.pos.pattern, rs.pos.row);
    if (row_observer) row_observer(rs.due, rs.pos, cells);
    // Rows without sync commands still update play_info and reach the observer.
    if (!cells) continue;
    for (const SyncCell& c : *cells) {
      play_info.sync_value = c.value;
      m.log.add(now, "sync",
                {EventLog::hex(c.value), EventLog::dec(rs.pos.order), EventLog::dec(rs.pos.row)});
      if (routine_) routine_(c.value, play_info.position, play_info.row);
    }
  }
}

}  // namespace vpc::soundkit
