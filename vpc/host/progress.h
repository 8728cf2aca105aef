// The progress line of a headless run, for a person watching a terminal: the virtual seconds
// done, and of how many when the run is bounded, on one line that is rewritten in place a few
// times a second of wall time. The line is cleared before the program's own console text is
// written and when the run ends, so that the text, and the messages after the run, start on a
// fresh line. A run whose standard error is not a terminal gets no Progress at all, so logs
// and pipes see exactly what they saw before; nor does a run with an output on a terminal
// (--log /dev/tty), whose text the line would run into.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "vpc/core/clock.h"
#include "vpc/machine/machine.h"

namespace vpc::host {

class Progress {
 public:
  // Where the line goes: a terminal's writer, or none.
  using Terminal = std::function<void(std::string_view)>;

  static constexpr ns_t kInterval = 250 * kNsPerMs;  // wall time between two draws of the line
  static constexpr unsigned kSlicesPerLook = 8;      // slices between two looks at the wall clock

  // `terminal`: where the line goes (none: no line). `limit`: the run's virtual-time limit (0: none). `wall`: a
  // monotonic clock in nanoseconds (by default the host's).
  Progress(Terminal terminal, ns_t limit, std::function<ns_t()> wall = {});
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Standard error when it is a terminal (written as the program's other text is,
  // standard_streams.h), otherwise none.
  static Terminal stderr_terminal();

  // The line for `done` of virtual time.
  static std::string text(ns_t done, ns_t limit);

  // After every slice of the run on m: draws the line once kInterval of wall time has passed
  // since the run began or the line was last drawn.
  void update(Machine& m);
  // At the end of the run: clears the line and gives the machine its own console back.
  void finish();
  // Takes the line off the terminal (until the next draw), so that a message can be written.
  void clear();
  // Takes the line off the terminal for good: no more draws.
  void drop() {
    clear();
    out_ = nullptr;
  }

 private:
  void watch_console(Machine& m);
  void draw(const std::string& line);

  Terminal out_;
  ns_t limit_;
  std::function<ns_t()> wall_;
  Machine* m_ = nullptr;        // the machine whose console text passes through here
  ConsoleSink console_;         // that machine's own console
  bool stdout_shown_ = false;   // standard output is a terminal (probably the same one)
  bool at_line_start_ = true;   // the console text on the terminal ends with a newline
  std::size_t shown_ = 0;       // characters of the line on the terminal now (0: none)
  unsigned slices_ = 0;
  ns_t next_draw_ = 0;
};

}  // namespace vpc::host
