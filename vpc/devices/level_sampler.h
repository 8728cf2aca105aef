// Turns a level that changes at arbitrary virtual times (a DAC latch, the speaker cone) into
// 48 kHz samples: each output sample is the average of the level over its interval, then a
// DC-blocking high-pass (the line output of a real card is AC-coupled).
//
// A sampler made with a corner frequency and a pole count first passes the level through a
// Butterworth low-pass of that order in continuous time (the inertia of a loudspeaker cone),
// solved exactly for each held level, so a pulse train far above the corner is smoothed before
// it is sampled and does not fold back into the audible band. The filter runs as one complex
// mode per pair of poles (its partial fractions); each mode's decay over a held stretch comes
// from two tables of powers, so no exponential is taken while sampling.
//
// A level of zero held once the filters have come to rest is silence, queued as a count rather
// than rendered.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "vpc/core/audio_bus.h"
#include "vpc/core/clock.h"

namespace vpc {

class LevelSampler {
 public:
  LevelSampler() = default;
  // A Butterworth low-pass of `poles` poles (even, 2..8) with its corner at corner_hz.
  LevelSampler(double corner_hz, int poles);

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
  bool settled() const;
  void hold_silence(ns_t t);

  ns_t pos_ = 0;
  std::int64_t k_ = 0;  // the sample being accumulated: [boundary(k_), boundary(k_ + 1))
  double acc_ = 0;
  // One pair of conjugate poles p, p*: the filter's output is the sum over the modes of
  // 2 Re(z), with dz/dt = p z + r x for the input x (t in ns).
  struct Mode {
    using cplx = std::complex<double>;
    cplx pole, inv_pole;  // p and 1/p
    cplx rest;            // z at rest under a held input of 1: -r/p
    cplx z;
    // e^(p d) for d = 256 hi + lo ns: fine[lo] x coarse[hi], for d below 32768 ns (a held
    // stretch never spans more than one output sample, 20834 ns).
    std::array<cplx, 256> fine;
    std::array<cplx, 128> coarse;
    cplx decay(std::int64_t d) const;
  };
  std::vector<Mode> modes_;   // none: the level is sampled as it is
  float x1_ = 0, y1_ = 0;     // DC blocker state
  std::vector<float> out_;
  std::uint64_t silent_ = 0;  // silent frames finished after out_'s
};

}  // namespace vpc
