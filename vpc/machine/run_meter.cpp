/*
 * Keeps one open run: begin() closes the previous one by end(), then resets count and start; end()
 * logs frames, virtual seconds and frames per virtual second.
 */
#include "vpc/machine/run_meter.h"

#include <cstdio>
#include <utility>

namespace vpc {

void RunMeter::begin(EventLog& log, ns_t now, std::string kind, std::string number) {
  end(log, now);
  open_ = true;
  kind_ = std::move(kind);
  number_ = std::move(number);
  start_ = now;
  frames_ = 0;
}

void RunMeter::end(EventLog& log, ns_t now) {
  if (!open_) return;
  open_ = false;
  const ns_t lasted = now - start_;
  char seconds[32], rate[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(lasted) / kNsPerSecond);
  std::snprintf(rate, sizeof rate, "%.1f",
                lasted > 0 ? static_cast<double>(frames_) * kNsPerSecond / static_cast<double>(lasted) : 0.0);
  log.add(now, "frames", {kind_, number_, EventLog::dec(static_cast<long long>(frames_)), seconds, rate});
}

}  // namespace vpc
