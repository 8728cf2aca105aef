// A device of the virtual PC: it claims its ports and schedules its events when attached to the
// board, and keeps only the parts of the board it uses.
#pragma once
#include "vpc/core/audio_bus.h"
#include "vpc/core/clock.h"
#include "vpc/core/costs.h"
#include "vpc/core/event_log.h"
#include "vpc/core/memory.h"
#include "vpc/core/ports.h"
#include "vpc/core/scheduler.h"

namespace vpc {

class Dma;
class Pic;
class Pit;

// Lets virtual time pass on the processor: events fire and interrupts are delivered on the way,
// as in any platform call. For a device whose register read stands for a stretch of time (the
// VGA's status-port polls).
struct TimePasser {
  void (*fn)(void* ctx, ns_t t) = nullptr;
  void* ctx = nullptr;
  void operator()(ns_t t) const { fn(ctx, t); }
};

// What the machine's devices are wired to: its clock and event queue, port bus, memory, audio
// bus, cost table and event log, the chips that other devices talk to (interrupt controllers,
// DMA controller, timer) and the processor's passing of time.
struct Board {
  Scheduler& sched;
  PortBus& ports;
  Memory& mem;
  AudioBus& audio;
  const Costs& costs;
  EventLog& log;
  Pic& pic;
  Dma& dma;
  Pit& pit;
  TimePasser pass_time;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual void attach(Board& b) = 0;
};

}  // namespace vpc
