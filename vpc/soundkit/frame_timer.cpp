/*
 * Measures the display's frame period in PIT counts and drives a timer that raises IRQ 0. In
 * follow mode it fires shortly before each VGA retrace; otherwise it fires at a fixed PIT period.
 * on_event only raises the interrupt and records what is due. service, called from the kit's
 * interrupt, runs the due routines and then re-plans the next one-shot event from the VGA's
 * current retrace and period.
 */
#include "vpc/soundkit/frame_timer.h"

#include "vpc/machine/machine.h"

namespace vpc::soundkit {

namespace {
constexpr std::int64_t kTimerClockHz = 1193180;
// Rounding of the VGA's and the kit's deadlines to whole nanoseconds.
constexpr ns_t kSlack = 2;
}  // namespace

std::uint32_t measure_refresh(Machine& m) {
  const MachineConfig& cfg = m.config();
  if (cfg.setting("refresh_fails") == "1" || cfg.setting("vga.refresh_fails") == "1") return 0;
  // The display is watched up to its next retrace: a new mode's geometry is in effect from
  // that frame on.
  if (m.vga.next_retrace() > m.now()) m.spend(m.vga.next_retrace() - m.now());
  const std::int64_t num = m.vga.frame_period_num();
  const std::int64_t den = m.vga.frame_period_den();
  // The frame period is num/den nanoseconds; a non-positive part means the display cannot be
  // followed.
  if (num <= 0 || den <= 0) return 0;
  // period [ns] * 1193180 / 1e9, rounded to the nearest count.
  const __int128 scaled = static_cast<__int128>(num) * kTimerClockHz;
  const __int128 div = static_cast<__int128>(den) * kNsPerSecond;
  // Rounds half up. For num 1e9 and den 70 (70 Hz), 1e9·1193180/70e9 = 17045.43, which gives
  // 17045.
  return static_cast<std::uint32_t>((scaled * 2 + div) / (div * 2));
}

FrameTimer::~FrameTimer() { stop(); }

void FrameTimer::start(Machine& m, bool follow_display, std::uint32_t period,
                       FrameRoutine before_retrace, FrameRoutine at_retrace,
                       FrameRoutine after_frame) {
  // Stopping first cancels any earlier event or periodic, so a restart never leaves two running.
  stop();
  m_ = &m;
  follow_ = follow_display;
  before_ = before_retrace;
  at_ = at_retrace;
  after_ = after_frame;
  // -1 means no retrace served yet and no at-retrace routines pending.
  served_ = at_due_ = -1;
  plain_due_ = false;
  if (follow_) {
    plan_next(m.now());
  } else {
    // The period in PIT ticks becomes a ratio num/den in nanoseconds for the periodic, whose first
    // firing is one period from now.
    const std::int64_t num = static_cast<std::int64_t>(period) * Pit::kTickNum;
    plain_.start(m.sched, m.now() + Pit::ticks_to_ns(period), num, Pit::kTickDen,
                 &FrameTimer::on_event, this);
  }
}

void FrameTimer::stop() {
  if (!m_) return;
  m_->sched.cancel(event_);
  event_ = 0;
  plain_.stop(m_->sched);
  m_ = nullptr;
}

void FrameTimer::on_event(void* ctx) {
  FrameTimer& f = *static_cast<FrameTimer*>(ctx);
  // An event that arrives after stop does nothing.
  if (!f.m_) return;
  if (f.follow_) {
    // In follow mode the event is one-shot, so its id is cleared; plain mode flags the frame and
    // re-arms the periodic.
    f.event_ = 0;
  } else {
    f.plain_due_ = true;
    f.plain_.rearm(f.m_->sched);
  }
  f.m_->raise_irq(0);
}

void FrameTimer::schedule(ns_t when) {
  if (m_->sched.pending(event_)) {
    // A pending event with the same deadline is kept rather than cancelled and re-added.
    if (planned_ == when) return;
    m_->sched.cancel(event_);
  }
  planned_ = when;
  event_ = m_->sched.at(when, &FrameTimer::on_event, this);
}

bool FrameTimer::plan_holds() const {
  return m_->sched.pending(event_) && planned_from_.retrace == m_->vga.next_retrace() &&
         planned_from_.served == served_ && planned_from_.at_due == at_due_ &&
         planned_from_.period_num == m_->vga.frame_period_num() &&
         planned_from_.period_den == m_->vga.frame_period_den();
}

void FrameTimer::plan_next(ns_t now) {
  const ns_t retrace = m_->vga.next_retrace();
  planned_from_ = {retrace, served_, at_due_, m_->vga.frame_period_num(), m_->vga.frame_period_den()};
  ns_t target = retrace;
  // This retrace's routine has already run, so aim at the next one, one frame period later rounded
  // up to whole nanoseconds (1e9/70 gives 14285715).
  if (retrace == served_) {
    const __int128 period = (static_cast<__int128>(m_->vga.frame_period_num()) +
                             m_->vga.frame_period_den() - 1) /
                            m_->vga.frame_period_den();
    target = retrace + static_cast<ns_t>(period);
  }
  ns_t when = target - kLead;
  // Pending at_/after_ routines pull the event earlier, to their retrace start.
  if (at_due_ >= 0 && at_due_ < when) when = at_due_;
  schedule(when < now ? now : when);
}

void FrameTimer::service(ns_t now) {
  if (!m_) return;
  if (!follow_) {
    if (!plain_due_) return;
    plain_due_ = false;
    if (before_) before_();
    if (at_) at_();
    if (after_) after_();
    return;
  }
  // at_ and after_ run once the retrace recorded in at_due_ has begun, and only once per retrace.
  if (at_due_ >= 0 && now >= at_due_) {
    at_due_ = -1;
    if (at_) at_();
    if (after_) after_();
  }
  const ns_t retrace = m_->vga.next_retrace();
  // before_ runs once per retrace, as soon as the retrace is within kLead plus rounding slack;
  // served_ stops it from running again.
  if (retrace != served_ && retrace - now <= kLead + kSlack) {
    served_ = retrace;
    if (at_ || after_) at_due_ = retrace;
    if (before_) before_();
  }
  // Planning again from the same retrace, state and frame period gives the same deadline.
  if (m_ && !plan_holds()) plan_next(now);
}

}  // namespace vpc::soundkit
