// The display-synchronised frame timer: a routine called from the kit's timer interrupt once
// per display frame, just before the vertical retrace begins (kLead ahead of it), following the
// VGA's own timing through mode changes; or, when the display cannot be followed, at the plain
// rate of a given period in PIT counts. Also the refresh measurement that gives that period.
#pragma once
#include <cstdint>

#include "vpc/core/clock.h"
#include "vpc/core/scheduler.h"
#include "vpc/soundkit/soundkit.h"

namespace vpc {
class Machine;
}

namespace vpc::soundkit {

// PIT counts (1193180 Hz) of one 70 Hz frame: the fallback when the display cannot be measured.
constexpr std::uint32_t kFallbackPeriod = 17045;

// The current display mode's frame period in PIT counts, or 0 when the display cannot be
// followed (machine setting "refresh_fails" or "vga.refresh_fails" = "1"). Watches the display
// up to its next retrace start, so it takes up to one frame of virtual time.
std::uint32_t measure_refresh(Machine& m);

class FrameTimer {
 public:
  // How long before the retrace starts the routine runs.
  static constexpr ns_t kLead = 100 * kNsPerUs;

  ~FrameTimer();
  // `follow_display`: follow the VGA's retraces; otherwise run at `period` PIT counts.
  void start(Machine& m, bool follow_display, std::uint32_t period, FrameRoutine before_retrace,
             FrameRoutine at_retrace, FrameRoutine after_frame);
  void stop();
  bool running() const { return m_ != nullptr; }

  // From the kit's timer interrupt: calls the routines that are due by now.
  void service(ns_t now);

 private:
  static void on_event(void* ctx);
  void schedule(ns_t when);
  void plan_next(ns_t now);
  bool plan_holds() const;  // the pending event is what plan_next would schedule now

  Machine* m_ = nullptr;
  bool follow_ = true;
  FrameRoutine before_ = nullptr, at_ = nullptr, after_ = nullptr;
  EventId event_ = 0;
  ns_t planned_ = 0;     // deadline of event_
  struct PlanInputs {
    ns_t retrace = -2, served = -2, at_due = -2;
    std::int64_t period_num = 0, period_den = 0;
  } planned_from_;       // what event_'s deadline was worked out from
  ns_t served_ = -1;     // the retrace whose routine has run
  ns_t at_due_ = -1;     // retrace start at which at_ / after_ are still to run
  Periodic plain_;       // plain-rate mode
  bool plain_due_ = false;
};

}  // namespace vpc::soundkit
