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

LevelSampler::LevelSampler(double corner_hz, int poles) {
  using cplx = std::complex<double>;
  const int n = std::clamp(poles / 2 * 2, 2, 8);
  // The Butterworth poles on a circle of radius 1: p_k = e^(i pi (2k + n + 1) / 2n); the upper
  // half p_0..p_(n/2-1) stand for their conjugates too. H(s) = 1 / prod(s - p_k) = sum r_k /
  // (s - p_k) with r_k = 1 / prod_(j != k) (p_k - p_j).
  std::vector<cplx> p(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    p[static_cast<std::size_t>(k)] =
        std::polar(1.0, std::numbers::pi * (2 * k + n + 1) / (2.0 * n));
  const double w =
      2.0 * std::numbers::pi * corner_hz / static_cast<double>(kNsPerSecond);  // rad/ns
  double dc = 0;
  for (int k = 0; k < n / 2; ++k) {
    cplx den = 1;
    for (int j = 0; j < n; ++j)
      if (j != k) den *= p[static_cast<std::size_t>(k)] - p[static_cast<std::size_t>(j)];
    Mode m;
    // Scaled to the corner: the pole w p_k with the residue w r_k.
    m.pole = w * p[static_cast<std::size_t>(k)];
    m.inv_pole = 1.0 / m.pole;
    m.rest = -(w / den) * m.inv_pole;
    m.z = 0;
    for (int d = 0; d < 256; ++d)
      m.fine[static_cast<std::size_t>(d)] = std::exp(m.pole * static_cast<double>(d));
    for (int d = 0; d < 128; ++d)
      m.coarse[static_cast<std::size_t>(d)] = std::exp(m.pole * static_cast<double>(256 * d));
    dc += 2 * m.rest.real();
    modes_.push_back(m);
  }
  // A held level comes out at exactly that level once the filter has settled.
  for (Mode& m : modes_) m.rest /= dc;
}

std::complex<double> LevelSampler::Mode::decay(std::int64_t d) const {
  if (d >= 0 && d < 256 * 128)
    return fine[static_cast<std::size_t>(d & 255)] * coarse[static_cast<std::size_t>(d >> 8)];
  return std::exp(pole * static_cast<double>(d));
}

bool LevelSampler::settled() const {
  if (acc_ != 0 || x1_ != 0 || y1_ != 0) return false;
  for (const Mode& m : modes_)
    if (m.z != 0.0) return false;
  return true;
}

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
  if (modes_.empty()) {
    acc_ += static_cast<double>(level) * d;
    return;
  }
  // With the input held at L each mode heads for its rest value z_r = L rest:
  // z(t) = z_r + (z0 - z_r) e^(pt), whose integral over [0, d] is z_r d + (z0 - z_r)(e^(pd) - 1)/p.
  const double l = level;
  double area = 0;
  for (Mode& m : modes_) {
    const std::complex<double> zr = l * m.rest;
    const std::complex<double> away = m.z - zr;
    const std::complex<double> e = m.decay(dt);
    area += 2.0 * (zr * d + away * (e - 1.0) * m.inv_pole).real();
    m.z = zr + away * e;
    // At level zero a mode that has decayed past hearing stops at exactly zero.
    if (l == 0 && std::abs(m.z.real()) < kSettled && std::abs(m.z.imag()) < kSettled) m.z = 0;
  }
  acc_ += area;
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
