// The 8253 programmable interval timer at 1.193182 MHz: channel 0 drives IRQ 0, channel 2 the
// speaker; port 61h holds channel 2's gate (bit 0) and the speaker data enable (bit 1) and reads
// back channel 2's output (bit 5). Channel 1 (memory refresh) is not modelled.
//
// A count written after a control word starts the channel; a count written to a running channel
// in mode 2 or 3 takes effect at the end of the current period, as on the real part.
#pragma once
#include <cstdint>

#include "vpc/core/clock.h"
#include "vpc/core/scheduler.h"
#include "vpc/devices/device.h"
#include "vpc/devices/pic.h"

namespace vpc {

class Pit : public Device {
 public:
  // One input clock tick is 12 / 14318180 s = 600000000 / 715909 ns.
  static constexpr std::int64_t kTickNum = 600000000;
  static constexpr std::int64_t kTickDen = 715909;

  void attach(Board& b) override;

  // Channel 0's current reload value (0 means 65536) and mode.
  std::uint32_t channel0_divisor() const { return divisor(ch_[0].reload); }
  int channel0_mode() const { return ch_[0].mode; }

  // Channel 2's output and the speaker enable, for the speaker device.
  bool ch2_out(ns_t t) const;
  // The first time after t at which channel 2's output changes, or INT64_MAX.
  ns_t ch2_next_edge(ns_t t) const;
  bool speaker_enabled() const { return port61_ & 0x02; }
  bool ch2_gate() const { return port61_ & 0x01; }
  // Called before anything that changes the speaker's input (channel 2 or port 61h), so that
  // the speaker can render up to now with the old state.
  void set_speaker_listener(void (*fn)(void* ctx), void* ctx) {
    listener_ = fn;
    listener_ctx_ = ctx;
  }

  static std::uint32_t divisor(std::uint16_t reload) { return reload ? reload : 65536u; }
  static ns_t ticks_to_ns(std::int64_t ticks) {
    return static_cast<ns_t>((static_cast<__int128>(ticks) * kTickNum + kTickDen - 1) / kTickDen);
  }

 private:
  struct Channel {
    int mode = 3;
    int access = 3;         // 1 LSB, 2 MSB, 3 LSB then MSB
    bool write_msb = false;  // next data write is the MSB (access 3)
    bool read_msb = false;
    std::uint8_t low = 0;
    std::uint16_t reload = 0;
    bool running = false;
    bool latched = false;
    std::uint16_t latch = 0;
    ns_t start = 0;  // when the current count was loaded (mode 0) / current period began
  };

  std::uint8_t read(std::uint16_t port);
  void write(std::uint16_t port, std::uint8_t v);
  void load(int ch, std::uint16_t count);
  std::uint16_t current_count(int ch) const;
  void notify() {
    if (listener_) listener_(listener_ctx_);
  }
  static void on_ch0(void* ctx);
  static void on_ch0_oneshot(void* ctx);

  Scheduler* sched_ = nullptr;
  IrqLine irq0_;
  Channel ch_[3];
  Periodic ch0_timer_;
  EventId ch0_oneshot_ = 0;
  std::uint8_t port61_ = 0;
  void (*listener_)(void*) = nullptr;
  void* listener_ctx_ = nullptr;
};

}  // namespace vpc
