// The PC speaker: the cone follows timer channel 2's output while port 61h's speaker-data bit
// is set. The cone cannot follow fast edges: it acts as a low-pass of two poles near 9 kHz, so
// pulse-width playback (a one-shot pulse per output byte, a 22 kHz carrier) comes out as the
// music the pulse widths carry, with the carrier much reduced.
#pragma once
#include "vpc/core/audio_bus.h"
#include "vpc/devices/device.h"
#include "vpc/devices/level_sampler.h"

namespace vpc {

class Speaker : public Device, public AudioSource {
 public:
  ~Speaker() override;
  void attach(Board& b) override;
  void render_to(ns_t t) override;

 private:
  Scheduler* sched_ = nullptr;
  AudioBus* audio_ = nullptr;
  Pit* pit_ = nullptr;
  AudioStream* stream_ = nullptr;
  static constexpr double kConeCorner = 9000.0;  // Hz
  LevelSampler sampler_{kConeCorner};
};

}  // namespace vpc
