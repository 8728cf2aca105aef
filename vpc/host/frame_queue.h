// The window's recent frames, so that it can show the one that belongs to the sound being
// heard rather than the newest one the machine has made (which runs ahead of the sound by the
// queued audio and the device's latency).
#pragma once
#include <cstddef>
#include <deque>

#include "vpc/devices/vga/vga.h"

namespace vpc::host {

class FrameQueue {
 public:
  static constexpr std::size_t kKeep = 16;  // about a quarter second at 70 Hz

  void add(const Frame& f);
  // The newest frame whose time is not later than `heard`, or nullptr when there is none;
  // older frames are dropped. `fresh` tells whether it differs from the last one picked.
  const Frame* pick(ns_t heard, bool& fresh);
  std::size_t size() const { return frames_.size(); }

 private:
  std::deque<Frame> frames_;
  std::uint64_t shown_ = ~std::uint64_t{0};
};

}  // namespace vpc::host
