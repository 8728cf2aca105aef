// The PC speaker: the cone follows timer channel 2's output while port 61h's speaker-data bit
// is set. Pulse-width playback (a one-shot pulse per output byte) comes out as the average
// level over each 48 kHz sample.
#pragma once
#include "vpc/core/audio_bus.h"
#include "vpc/devices/device.h"
#include "vpc/devices/level_sampler.h"

namespace vpc {

class Speaker : public Device, public AudioSource {
 public:
  ~Speaker() override;
  void attach(Machine& m) override;
  void render_to(ns_t t) override;

 private:
  Machine* m_ = nullptr;
  AudioStream* stream_ = nullptr;
  LevelSampler sampler_;
};

}  // namespace vpc
