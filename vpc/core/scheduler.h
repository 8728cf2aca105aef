// Event scheduler on the virtual clock: a queue ordered by deadline, then by insertion order,
// so events due at the same instant fire in the order they were scheduled. The queue is a
// vector sorted latest first: the next event is taken from its end, and a new one (most often
// among the earliest: the next tick of a fast timer) is placed by a short walk from the end.
#pragma once
#include <cstdint>
#include <vector>

#include "vpc/core/clock.h"

namespace vpc {

using EventFn = void (*)(void* ctx);

// Identifies one scheduled event; 0 is never a valid id.
using EventId = std::uint64_t;

class Scheduler {
 public:
  ns_t now() const { return now_; }

  // Schedules fn(ctx) at absolute time `when` (clamped to now). Returns an id for cancel().
  EventId at(ns_t when, EventFn fn, void* ctx);
  EventId after(ns_t delay, EventFn fn, void* ctx) { return at(now_ + delay, fn, ctx); }
  // Cancels a pending event; cancelling an event that already fired or id 0 does nothing.
  void cancel(EventId id);
  bool pending(EventId id) const;

  // Deadline of the earliest pending event, or INT64_MAX when none.
  ns_t next_deadline() {
    drop_dead_top();
    return queue_.empty() ? kNever : queue_.back().when;
  }
  // A deadline no pending event comes before (the queue's first, which may be a cancelled
  // event's): nothing fires up to just before it. INT64_MAX when the queue is empty.
  ns_t first_deadline() const { return queue_.empty() ? kNever : queue_.back().when; }

  // Fires the earliest event if its deadline is <= limit: the clock moves to its deadline
  // first. Returns false (and leaves the clock alone) when no event is due by limit.
  bool fire_next(ns_t limit);

  // Moves the clock forward without firing anything (the caller has fired what was due).
  void set_now(ns_t t) { if (t > now_) now_ = t; }

  std::size_t size() const { return live_; }

 private:
  static constexpr ns_t kNever = INT64_MAX;
  // Event ids carry the insertion sequence in their high bits and the slot in the low 24 bits.
  static constexpr int kSlotBits = 24;
  struct Entry {
    ns_t when;
    std::uint64_t seq;  // insertion order
    std::uint32_t slot;
  };
  struct Slot {
    std::uint64_t seq = 0;  // 0 = free or cancelled
    EventFn fn = nullptr;
    void* ctx = nullptr;
  };
  // The queue's order.
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.when != b.when ? a.when > b.when : a.seq > b.seq;
    }
  };
  // Drops cancelled entries from the queue's front (its end), so that the next one is live.
  void drop_dead_top() {
    if (dead_ != 0 && !queue_.empty() && slots_[queue_.back().slot].seq != queue_.back().seq)
      drop_dead_top_slow();
  }
  void drop_dead_top_slow();
  void pop_top();

  ns_t now_ = 0;
  std::uint64_t next_seq_ = 1;
  void purge_dead();

  std::vector<Entry> queue_;  // latest first
  std::size_t dead_ = 0;      // cancelled entries still in the queue
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::size_t live_ = 0;
};

// A periodic source whose deadlines are computed from its own start with an exact rational
// period (num/den nanoseconds), so that rounding never accumulates into drift.
class Periodic {
 public:
  // Period = num / den nanoseconds (num, den > 0).
  void start(Scheduler& s, ns_t first, std::int64_t num, std::int64_t den, EventFn fn, void* ctx);
  // Changes the period; it takes effect from the next deadline on (the one already scheduled
  // stays).
  void set_period(std::int64_t num, std::int64_t den);
  void stop(Scheduler& s);
  bool running() const { return id_ != 0; }
  // To be called by the owner from its event callback: schedules the next deadline.
  void rearm(Scheduler& s);
  ns_t deadline() const { return deadline_; }
  std::int64_t period_num() const { return num_; }
  std::int64_t period_den() const { return den_; }

 private:
  void restart_steps();

  EventId id_ = 0;
  ns_t base_ = 0;          // time of tick 0 of the current period setting
  // Ticks since base_ times num / den, as a quotient and a remainder; and one period's.
  std::int64_t acc_q_ = 0, acc_r_ = 0;
  std::int64_t step_q_ = 1, step_r_ = 0;
  std::int64_t num_ = 1, den_ = 1;
  std::int64_t pending_num_ = 0, pending_den_ = 0;
  ns_t deadline_ = 0;
  EventFn fn_ = nullptr;
  void* ctx_ = nullptr;
};

}  // namespace vpc
