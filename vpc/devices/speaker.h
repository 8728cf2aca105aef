// The PC speaker: the cone follows timer channel 2's output while port 61h's speaker-data bit
// is set. The cone cannot follow fast edges: it acts as a steep low-pass (six poles, flat to
// within 1 dB up to 8 kHz with the output's sampling), so pulse-width playback (a one-shot
// pulse per output byte, a 22 kHz carrier) comes out as the music the pulse widths carry, the
// carrier more than 40 dB down, below -50 dBFS.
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
  static constexpr double kConeCorner = 10000.0;  // Hz
  static constexpr int kConePoles = 6;
  LevelSampler sampler_{kConeCorner, kConePoles};
};

}  // namespace vpc
