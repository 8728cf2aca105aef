#include "vpc/devices/level_sampler.h"

#include <cmath>
#include <numbers>

namespace vpc {

LevelSampler::LevelSampler(double lowpass_hz)
    : tau_ns_(static_cast<double>(kNsPerSecond) / (2.0 * std::numbers::pi * lowpass_hz)) {}

void LevelSampler::emit(float average) {
  // One-pole DC blocker, corner about 20 Hz at 48 kHz.
  const float y = average - x1_ + 0.9974f * y1_;
  x1_ = average;
  y1_ = y;
  out_.push_back(y);
  out_.push_back(y);
}

void LevelSampler::integrate(ns_t dt, float level) {
  const double d = static_cast<double>(dt);
  if (tau_ns_ == 0) {
    acc_ += static_cast<double>(level) * d;
    return;
  }
  // With the input held at L, the sections' distances from L, u = lp1 - L and v = lp2 - L,
  // follow u(t) = u0 e^(-t/tau) and v(t) = (v0 + u0 t/tau) e^(-t/tau).
  const double l = level;
  const double u0 = lp1_ - l, v0 = lp2_ - l;
  const double x = d / tau_ns_;
  const double e = std::exp(-x);
  acc_ += l * d + tau_ns_ * (v0 * (1.0 - e) + u0 * (1.0 - e * (1.0 + x)));
  lp1_ = l + u0 * e;
  lp2_ = l + (v0 + u0 * x) * e;
}

void LevelSampler::hold(ns_t t, float level) {
  while (pos_ < t) {
    const ns_t end_of_sample = boundary(k_ + 1);
    const ns_t end = t < end_of_sample ? t : end_of_sample;
    integrate(end - pos_, level);
    pos_ = end;
    if (pos_ == end_of_sample) {
      emit(static_cast<float>(acc_ / static_cast<double>(end_of_sample - boundary(k_))));
      acc_ = 0;
      ++k_;
    }
  }
}

void LevelSampler::flush(AudioStream* stream) {
  if (stream && !out_.empty()) stream->push(out_.data(), out_.size() / 2);
  out_.clear();
}

}  // namespace vpc
