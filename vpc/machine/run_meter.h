// The figure of each run of a show's section or part: the frames the program presented to the
// screen and the virtual time the run lasted. A run ends where the next begins or where the
// program ends; its figure goes to the event log as one "frames" line at its end:
//   frames <kind> <number> <frames presented> <virtual seconds> <frames per virtual second>
#pragma once
#include <cstdint>
#include <string>

#include "vpc/core/clock.h"
#include "vpc/core/event_log.h"

namespace vpc {

class RunMeter {
 public:
  // Ends the open run, if any, and opens one for `kind` `number` ("section" 3, "part" 7).
  void begin(EventLog& log, ns_t now, std::string kind, std::string number);
  // The program has finished a frame and put it on the screen.
  void frame() { ++frames_; }
  // Logs the open run's figure and closes it; nothing when no run is open.
  void end(EventLog& log, ns_t now);

  std::uint64_t frames() const { return frames_; }

 private:
  bool open_ = false;
  std::string kind_, number_;
  ns_t start_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace vpc
