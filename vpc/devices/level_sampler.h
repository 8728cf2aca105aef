// Turns a level that changes at arbitrary virtual times (a DAC latch, the speaker cone) into
// 48 kHz samples: each output sample is the average of the level over its interval, then a
// DC-blocking high-pass (the line output of a real card is AC-coupled).
#pragma once
#include <cstdint>
#include <vector>

#include "vpc/core/audio_bus.h"
#include "vpc/core/clock.h"

namespace vpc {

class LevelSampler {
 public:
  // Holds `level` from the current position up to time t.
  void hold(ns_t t, float level);
  ns_t position() const { return pos_; }
  // Hands the finished samples (as stereo frames) to the stream.
  void flush(AudioStream* stream);

 private:
  static ns_t boundary(std::int64_t k) {
    return static_cast<ns_t>(static_cast<__int128>(k) * kNsPerSecond / AudioBus::kRate);
  }
  void emit(float average);

  ns_t pos_ = 0;
  std::int64_t k_ = 0;  // the sample being accumulated: [boundary(k_), boundary(k_ + 1))
  double acc_ = 0;
  float x1_ = 0, y1_ = 0;  // DC blocker state
  std::vector<float> out_;
};

}  // namespace vpc
