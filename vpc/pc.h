// The platform as the programs call it: free functions on the current machine, named after
// what a DOS program does (inp/outp, cli/sti, int86, far calls through vectors, memory through
// selectors, the VGA window). Each call is a platform call: it may let virtual time pass and
// deliver interrupts. Together with the VGA window accessors, the C runtime's stdio and the
// program's DOS environment included here, it is all that show code includes of the machine
// (the sound kit's own header aside).
#pragma once
#include <cstdint>
#include <optional>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "vpc/machine/machine.h"
#include "vpc/machine/vga_window.h"
#include "vpc/services/environment.h"
#include "vpc/services/stdio.h"

namespace vpc {

inline Machine& pc() { return Machine::current(); }

inline std::uint8_t inp(std::uint16_t port) { return pc().in8(port); }
inline std::uint16_t inpw(std::uint16_t port) { return pc().in16(port); }
inline void outp(std::uint16_t port, std::uint8_t v) { pc().out8(port, v); }
inline void outpw(std::uint16_t port, std::uint16_t v) { pc().out16(port, v); }

inline void cli() { pc().cli(); }
inline void sti() { pc().sti(); }
inline bool interrupts_enabled() { return pc().cpu.interrupts_enabled(); }
// "Let the machine run until something happens": for waits on memory that a handler writes.
inline void idle() { pc().idle(); }
inline ns_t now() { return pc().now(); }
// A busy wait of `t` on the CPU (a counted delay loop): time passes and interrupts are delivered
// on the way, as in any platform call.
inline void delay(ns_t t) { pc().spend(t); }

// Counted CPU work between platform calls: `count` units of `kind`, charged at once at the
// machine's cost table, so the events and interrupts that fall due inside it happen as in any
// other platform call. Without a running machine (a routine tested or used on its own) there is
// no clock, and the work costs nothing.
inline void work(Work kind, std::uint64_t count) {
  if (count == 0 || !Machine::has_current()) return;
  Machine& m = pc();
  const ns_t unit = m.costs.work_cost(kind);
  if (unit > 0 && count > static_cast<std::uint64_t>(std::numeric_limits<ns_t>::max() / unit))
    fault("a work charge beyond the virtual clock's range");
  m.spend(unit * static_cast<ns_t>(count));
}

inline void int86(std::uint8_t n, Regs& r) { pc().int86(n, r); }

// Far pointers to the program's interrupt handlers, and far calls through saved vectors.
inline FarPtr far_of(void (*fn)()) { return pc().cpu.handler(fn); }
// A handler that receives its own data: `fn(ctx)`, as a handler loading its data selector does.
inline FarPtr far_of(void (*fn)(void*), void* ctx) { return pc().cpu.handler(fn, ctx); }
inline void call_far(FarPtr p) { pc().cpu.call(p); }

// Memory: bounds-checked views of emulated RAM.
inline std::span<std::uint8_t> mem(std::uint32_t linear, std::uint32_t len) {
  return pc().mem.span(linear, len);
}
inline std::span<std::uint8_t> mem(std::uint16_t sel, std::uint32_t off, std::uint32_t len) {
  return pc().mem.span(sel, off, len);
}
// The LSL instruction: the limit (last valid offset) of a selector's segment, or nothing when
// the selector names no segment.
inline std::optional<std::uint32_t> segment_limit(std::uint16_t sel) {
  const Descriptor* d = pc().mem.descriptor(sel);
  if (d == nullptr) return std::nullopt;
  return d->limit;
}

// DOS terminate: unwinds to the program shell with the exit status.
[[noreturn]] inline void terminate(int status) { throw Terminate{status}; }

inline void log_event(std::string_view name, std::initializer_list<std::string> fields = {}) {
  Machine& m = pc();
  m.log.add(m.now(), name, fields);
}

// The per-run figure: begin_run at the start of each section or part run ("section" or "part"
// and its number) ends the run before it, and the program calls frame_presented once for each
// frame it finishes and puts on the screen. The log gets each run's frames, virtual seconds
// and frames per virtual second when it ends.
inline void begin_run(std::string kind, std::string number) {
  Machine& m = pc();
  m.runs.begin(m.log, m.now(), std::move(kind), std::move(number));
}
inline void frame_presented() { pc().runs.frame(); }

}  // namespace vpc
