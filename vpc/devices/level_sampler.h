// Turns a level that changes at arbitrary virtual times (a DAC latch, the speaker cone) into
// 48 kHz samples: each output sample is the average of the level over its interval, then a
// DC-blocking high-pass (the line output of a real card is AC-coupled).
//
// A sampler made with a corner frequency first passes the level through two equal one-pole
// low-pass sections in continuous time (the inertia of a loudspeaker cone), solved exactly for
// each held level, so a pulse train far above the corner is smoothed before it is sampled and
// does not fold back into the audible band.
//
// A level of zero held once the filters have come to rest is silence, queued as a count rather
// than rendered.
#pragma once
#include <cstdint>
#include <vector>

#include "vpc/core/audio_bus.h"
#include "vpc/core/clock.h"

namespace vpc {

class LevelSampler {
 public:
  LevelSampler() = default;
  explicit LevelSampler(double lowpass_hz);

  // Holds `level` from the current position up to time t.
  void hold(ns_t t, float level);
  ns_t position() const { return pos_; }
  // Hands the finished samples (as stereo frames) to the stream.
  void flush(AudioStream* stream);

 private:
  // Start of sample k: k x 1e9 / 48000 ns = k x 62500 / 3, rounded down.
  static ns_t boundary(std::int64_t k) {
    if (k < std::int64_t{1} << 40) return k * 62500 / 3;
    return static_cast<ns_t>(static_cast<__int128>(k) * kNsPerSecond / AudioBus::kRate);
  }
  // Adds the integral of the (filtered) level over dt nanoseconds to acc_.
  void integrate(ns_t dt, float level);
  void emit(float average);
  bool settled() const { return acc_ == 0 && lp1_ == 0 && lp2_ == 0 && x1_ == 0 && y1_ == 0; }
  void hold_silence(ns_t t);

  ns_t pos_ = 0;
  std::int64_t k_ = 0;  // the sample being accumulated: [boundary(k_), boundary(k_ + 1))
  double acc_ = 0;
  double tau_ns_ = 0;         // time constant of each low-pass section; 0 for none
  double lp1_ = 0, lp2_ = 0;  // the sections' outputs
  float x1_ = 0, y1_ = 0;     // DC blocker state
  std::vector<float> out_;
  std::uint64_t silent_ = 0;  // silent frames finished after out_'s
};

}  // namespace vpc
