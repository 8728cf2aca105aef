#include "vpc/devices/level_sampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vpc {

namespace {
// Below this the high-pass's decay has long been inaudible (about -600 dB): it stops there, so
// that a quiet device settles into exact silence instead of denormals that never reach zero.
constexpr float kSettled = 1e-30f;
}  // namespace

LevelSampler::LevelSampler(double lowpass_hz)
    : tau_ns_(static_cast<double>(kNsPerSecond) / (2.0 * std::numbers::pi * lowpass_hz)) {}

void LevelSampler::emit(float average) {
  // One-pole DC blocker, corner about 20 Hz at 48 kHz.
  float y = average - x1_ + 0.9974f * y1_;
  if (average == 0 && std::fabs(y) < kSettled) y = 0;
  x1_ = average;
  y1_ = y;
  if (silent_ > 0) {
    out_.insert(out_.end(), static_cast<std::size_t>(silent_) * 2, 0.0f);
    silent_ = 0;
  }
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

// Level zero with the filters at rest: every finished sample is 0, counted without the work.
void LevelSampler::hold_silence(ns_t t) {
  std::int64_t k = k_;
  if (t < (ns_t{1} << 50)) k = std::max(k_, t * 3 / 62500);  // the sample that holds t, within one
  while (boundary(k + 1) <= t) ++k;
  if (k > k_) {
    if (out_.empty()) {
      silent_ += static_cast<std::uint64_t>(k - k_);
    } else {
      out_.insert(out_.end(), static_cast<std::size_t>(k - k_) * 2, 0.0f);
    }
    k_ = k;
  }
  pos_ = t;
}

void LevelSampler::hold(ns_t t, float level) {
  if (t <= pos_) return;
  if (level == 0 && settled()) {
    hold_silence(t);
    return;
  }
  while (pos_ < t) {
    const ns_t end_of_sample = boundary(k_ + 1);
    const ns_t end = t < end_of_sample ? t : end_of_sample;
    integrate(end - pos_, level);
    pos_ = end;
    if (pos_ == end_of_sample) {
      emit(static_cast<float>(acc_ / static_cast<double>(end_of_sample - boundary(k_))));
      acc_ = 0;
      ++k_;
      if (level == 0 && settled() && pos_ < t) {
        hold_silence(t);
        return;
      }
    }
  }
}

void LevelSampler::flush(AudioStream* stream) {
  if (stream && !out_.empty()) stream->push(out_.data(), out_.size() / 2);
  out_.clear();
  if (stream && silent_ > 0) stream->push_silence(static_cast<std::size_t>(silent_));
  silent_ = 0;
}

}  // namespace vpc
