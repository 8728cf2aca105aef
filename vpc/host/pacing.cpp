/*
 * Implements both pacers: AudioPacer measures the heard time back from the queued end by the
 * frames still waiting, and WallPacer maps the wall time elapsed since a base onto virtual time.
 */
#include "vpc/host/pacing.h"

#include <algorithm>

namespace vpc::host {

namespace {
// Multiplies before dividing so that whole nanoseconds survive: 480 frames give 10 ms.
ns_t frames_to_ns(std::size_t frames) { return static_cast<ns_t>(frames) * kNsPerSecond / 48000; }
}  // namespace

void AudioPacer::play(const std::int16_t* samples, std::size_t frames, ns_t now) {
  if (frames > 0) out_.queue(samples, frames);
  end_ = now;
}

ns_t AudioPacer::heard() { return end_ - frames_to_ns(out_.queued_frames() + out_.latency_frames()); }

void WallPacer::play(const std::int16_t*, std::size_t, ns_t now) {
  end_ = now;
  const ns_t wall = wall_();
  if (!started_ || wall - base_wall_ > end_ - base_virtual_ + kGiveUp) {
    started_ = true;
    base_virtual_ = end_;
    base_wall_ = wall;
  }
}

bool WallPacer::ahead() { return end_ - base_virtual_ > wall_() - base_wall_ + kLead; }

ns_t WallPacer::heard() { return std::min(end_, base_virtual_ + (wall_() - base_wall_)); }

}  // namespace vpc::host
