// The virtual PC: clock and scheduler, port bus, memory, processor state, the chips, the VGA,
// the BIOS/DOS/DPMI services and the audio bus, on one thread in virtual time.
//
// Time moves only inside platform calls: each charges its cost (Costs), fires the events that
// fall due on the way and delivers interrupts synchronously, on the caller's stack, whenever
// the interrupt flag allows.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vpc/core/audio_bus.h"
#include "vpc/core/clock.h"
#include "vpc/core/costs.h"
#include "vpc/core/cpu.h"
#include "vpc/core/event_log.h"
#include "vpc/core/fault.h"
#include "vpc/core/memory.h"
#include "vpc/core/ports.h"
#include "vpc/core/regs.h"
#include "vpc/core/scheduler.h"
#include "vpc/devices/device.h"
#include "vpc/devices/dma.h"
#include "vpc/devices/keyboard.h"
#include "vpc/devices/pic.h"
#include "vpc/devices/pit.h"
#include "vpc/devices/rtc.h"
#include "vpc/devices/vga/vga.h"
#include "vpc/machine/config.h"
#include "vpc/machine/run_meter.h"
#include "vpc/services/bios.h"
#include "vpc/services/dos.h"
#include "vpc/services/dpmi.h"

namespace vpc {

// Where the programs' console text goes: handle 1 (stdout) or 2 (stderr).
using ConsoleSink = std::function<void(int handle, std::string_view text)>;

class Machine {
 public:
  explicit Machine(const MachineConfig& cfg = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine the program's platform calls go to (the newest one constructed).
  static Machine& current() {
    if (!current_) [[unlikely]] no_current();
    return *current_;
  }
  static bool has_current() { return current_ != nullptr; }

  const MachineConfig& config() const { return cfg_; }

  // --- time ---
  ns_t now() const { return sched.now(); }
  // Lets `cost` of virtual time pass: fires the events that fall due on the way, delivering
  // interrupts at each, then delivers what is pending at the end. Most platform calls fire
  // nothing and find no request waiting: that path only moves the clock.
  void spend(ns_t cost) {
    const ns_t target = sched.now() + (cost > 0 ? cost : 0);
    if (target < sched.first_deadline() && !(cpu.interrupts_enabled() && pic.requested())) {
      sched.set_now(target);
      return;
    }
    spend_until(target);
  }
  // Runs the machine up to its next scheduled event (an idle wait for an interrupt). A wait
  // that no interrupt can end is a fault: with the interrupt flag clear, or with every line
  // the program unmasked masked again (every line, when it unmasked none).
  void idle();
  // The same without those checks, for the BIOS's and DOS's own waits for a key (which run
  // with interrupts enabled on a PC, whatever the caller's flag).
  void run_to_next_event();
  // One step of a wait for a key: a fault when the host can give no more keys.
  void wait_for_key();
  // Delivers pending interrupts while the interrupt flag is set.
  void deliver_interrupts();

  // --- processor ---
  void cli() { cpu.set_interrupts(false); }
  void sti();
  // Calls interrupt vector n's handler as the processor does: flag saved and cleared, handler,
  // flag restored.
  void dispatch(std::uint8_t n);
  // An IRQ line's edge (devices call this; delivery happens at the next platform call).
  void raise_irq(int irq) { pic.raise(irq); }

  // --- ports, charged at Costs::port_io ---
  std::uint8_t in8(std::uint16_t port);
  std::uint16_t in16(std::uint16_t port);
  void out8(std::uint16_t port, std::uint8_t v);
  void out16(std::uint16_t port, std::uint16_t v);

  // --- software interrupts into the BIOS, DOS and DPMI ---
  void int86(std::uint8_t n, Regs& r);

  // --- devices added by a machine profile (sound cards) ---
  template <class T, class... A>
  T& add_device(A&&... args) {
    auto d = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *d;
    extra_.push_back(std::move(d));
    ref.attach(board_);
    return ref;
  }
  // The added device of type T (the first one), or null. A device once found is remembered
  // per type: the sound kit looks itself up on every call it serves.
  template <class T>
  T* find_device() const {
    const std::size_t slot = device_slot<T>();
    if (slot < found_.size() && found_[slot]) return static_cast<T*>(found_[slot]);
    for (const auto& d : extra_) {
      if (auto* t = dynamic_cast<T*>(d.get())) {
        if (slot >= found_.size()) found_.resize(slot + 1, nullptr);
        found_[slot] = t;
        return t;
      }
    }
    return nullptr;
  }

  // --- console ---
  // Console text of handle 1 or 2: to the sink (the terminal) as it is, and onto the text
  // screen through the BIOS teletype. The C runtime writes in text mode (`crt`): each "\n"
  // reaches the screen as CR LF.
  void console(int handle, std::string_view text, bool crt = false);
  void set_console(ConsoleSink sink) { console_ = std::move(sink); }
  const ConsoleSink& console_sink() const { return console_; }

  // What the devices are wired to (a device re-attached by a test gets the same board).
  Board& board() { return board_; }

  // --- parts; public for the services, the hosts and the tests ---
  MachineConfig cfg_;
  Costs costs;
  Scheduler sched;
  PortBus ports;
  Memory mem;
  Cpu cpu;
  EventLog log;
  RunMeter runs;
  AudioBus audio;
  Pic pic;
  Pit pit;
  Rtc rtc;
  Dma dma;
  Keyboard keyboard;
  Vga vga;
  Bios bios;
  Dos dos;
  Dpmi dpmi;

 private:
  [[noreturn]] static void no_current();
  void spend_until(ns_t target);
  void install_bios_vectors();
  // A small number of its own for each device type that find_device is asked for.
  static std::size_t next_device_slot();
  template <class T>
  static std::size_t device_slot() {
    static const std::size_t slot = next_device_slot();
    return slot;
  }
  static inline Machine* current_ = nullptr;
  static void pass_time(void* self, ns_t t) { static_cast<Machine*>(self)->spend(t); }
  Board board_{sched, ports, mem, audio, costs, log, pic, dma, pit, TimePasser{&pass_time, this}};
  std::vector<std::unique_ptr<Device>> extra_;
  mutable std::vector<void*> found_;  // by device slot: the device found, or null
  ConsoleSink console_;
  int dispatch_depth_ = 0;
};

}  // namespace vpc
