#include "vpc/core/scheduler.h"

#include <algorithm>
#include <limits>

namespace vpc {

EventId Scheduler::at(ns_t when, EventFn fn, void* ctx) {
  if (when < now_) when = now_;
  std::uint32_t slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  const std::uint64_t seq = next_seq_++;
  slots_[slot] = Slot{seq, fn, ctx};
  if (dead_ > 32 && dead_ > live_) purge_dead();
  // The new entry goes after every entry due later; the earlier ones move up by one place.
  const Entry e{when, seq, slot};
  std::size_t i = queue_.size();
  queue_.push_back(e);
  while (i > 0 && Later{}(e, queue_[i - 1])) {
    queue_[i] = queue_[i - 1];
    --i;
  }
  queue_[i] = e;
  ++live_;
  return (seq << kSlotBits) | slot;
}

bool Scheduler::pending(EventId id) const {
  if (id == 0) return false;
  const std::uint32_t slot = static_cast<std::uint32_t>(id & ((1u << kSlotBits) - 1));
  return slot < slots_.size() && slots_[slot].seq == (id >> kSlotBits);
}

void Scheduler::cancel(EventId id) {
  if (!pending(id)) return;
  const std::uint32_t slot = static_cast<std::uint32_t>(id & ((1u << kSlotBits) - 1));
  slots_[slot].seq = 0;  // the queue's entry is dropped lazily when it comes first
  --live_;
  ++dead_;
}

// Drops every cancelled entry at once, so that a run of cancelled far deadlines does not
// lengthen the walks of new ones.
void Scheduler::purge_dead() {
  std::erase_if(queue_, [this](const Entry& e) {
    if (slots_[e.slot].seq == e.seq) return false;
    if (slots_[e.slot].seq == 0) free_slots_.push_back(e.slot);
    return true;
  });
  dead_ = 0;
}

void Scheduler::pop_top() { queue_.pop_back(); }

void Scheduler::drop_dead_top_slow() {
  while (!queue_.empty()) {
    const Entry& top = queue_.back();
    if (slots_[top.slot].seq == top.seq) return;
    const std::uint32_t slot = top.slot;
    pop_top();
    --dead_;
    // A cancelled slot is reusable only once its queue entry is gone.
    if (slots_[slot].seq == 0) free_slots_.push_back(slot);
  }
}

bool Scheduler::fire_next(ns_t limit) {
  drop_dead_top();
  if (queue_.empty() || queue_.back().when > limit) return false;
  const Entry e = queue_.back();
  pop_top();
  Slot s = slots_[e.slot];
  slots_[e.slot].seq = 0;
  free_slots_.push_back(e.slot);
  --live_;
  if (e.when > now_) now_ = e.when;
  s.fn(s.ctx);
  return true;
}

void Periodic::start(Scheduler& s, ns_t first, std::int64_t num, std::int64_t den, EventFn fn,
                     void* ctx) {
  stop(s);
  fn_ = fn;
  ctx_ = ctx;
  num_ = num;
  den_ = den;
  pending_num_ = pending_den_ = 0;
  base_ = first;
  restart_steps();
  deadline_ = first;
  id_ = s.at(deadline_, fn_, ctx_);
}

void Periodic::set_period(std::int64_t num, std::int64_t den) {
  pending_num_ = num;
  pending_den_ = den;
}

void Periodic::stop(Scheduler& s) {
  s.cancel(id_);
  id_ = 0;
}

void Periodic::restart_steps() {
  step_q_ = num_ / den_;
  step_r_ = num_ % den_;
  acc_q_ = acc_r_ = 0;
}

void Periodic::rearm(Scheduler& s) {
  if (pending_den_ != 0) {
    // A new period counts from the deadline that just passed.
    base_ = deadline_;
    num_ = pending_num_;
    den_ = pending_den_;
    pending_num_ = pending_den_ = 0;
    restart_steps();
  }
  // Tick n is due at base + n * num / den, rounded up to the next whole nanosecond. The
  // quotient and remainder of n * num / den are carried from tick to tick, so no tick needs a
  // division and no product can overflow.
  acc_q_ += step_q_;
  acc_r_ += step_r_;
  if (acc_r_ >= den_) {
    ++acc_q_;
    acc_r_ -= den_;
  }
  deadline_ = base_ + acc_q_ + (acc_r_ != 0 ? 1 : 0);
  id_ = s.at(deadline_, fn_, ctx_);
}

}  // namespace vpc
