#include "vpc/core/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vpc {

namespace {

// Kaiser window shape: about 72 dB of stopband attenuation; with 48 taps the transition band
// is about a tenth of the source rate wide.
constexpr double kBeta = 7.0;
// Cutoff as a fraction of the lower of the two Nyquist frequencies: the transition band lies
// wholly below it, so the passband reaches about 0.4 of the source rate (17.6 kHz for a
// 44.1 kHz card) and the stopband starts at the Nyquist frequency: nothing a card plays near
// it comes back as an image just above it.
constexpr double kCutoff = 0.90;

// Modified Bessel function of the first kind, order 0 (its power series).
double bessel_i0(double x) {
  double sum = 1, term = 1;
  const double q = x * x / 4;
  for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;

std::uint64_t fixed_step(double in_rate, double out_rate) {
  return static_cast<std::uint64_t>(std::llround(in_rate / out_rate * static_cast<double>(kOne)));
}

}  // namespace

Resampler::Resampler(double in_rate, double out_rate) : out_rate_(out_rate) {
  left_.assign(kHalf - 1, 0.0f);
  right_.assign(kHalf - 1, 0.0f);
  apply(in_rate);
}

void Resampler::set_rate(double in_rate) {
  const double latest = changes_.empty() ? rate_ : changes_.back().rate;
  if (in_rate == latest) return;
  if (!changes_.empty() && changes_.back().at == left_.size()) {
    changes_.back().rate = in_rate;  // no frame was pushed at the previous rate
  } else {
    changes_.push_back({left_.size(), in_rate});
  }
}

void Resampler::apply(double in_rate) {
  rate_ = in_rate;
  step_ = std::max<std::uint64_t>(fixed_step(in_rate, out_rate_), 1);
  const double cutoff = kCutoff * std::min(1.0, out_rate_ / in_rate);
  if (cutoff != cutoff_) build_table(cutoff);
}

// Row p holds the coefficients for an output frame p / kPhases of a source frame past the
// filter's centre tap (tap kHalf - 1); row kPhases closes the last interval. Each row is scaled
// to a sum of 1, so a constant level passes unchanged at every phase.
void Resampler::build_table(double cutoff) {
  cutoff_ = cutoff;
  table_.resize(static_cast<std::size_t>(kPhases + 1) * kTaps);
  const double i0_beta = bessel_i0(kBeta);
  for (int p = 0; p <= kPhases; ++p) {
    const double frac = static_cast<double>(p) / kPhases;
    double row[kTaps];
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      const double d = (k - (kHalf - 1)) - frac;  // distance from the output time, in source frames
      const double x = cutoff * d;
      const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const double r = d / kHalf;
      const double window = r * r >= 1 ? 0.0 : bessel_i0(kBeta * std::sqrt(1 - r * r)) / i0_beta;
      row[k] = cutoff * sinc * window;
      sum += row[k];
    }
    for (int k = 0; k < kTaps; ++k) table_[static_cast<std::size_t>(p) * kTaps + k] = static_cast<float>(row[k] / sum);
  }
}

std::size_t Resampler::ready(std::size_t end, std::size_t until) const {
  // The first tap of output n is at pos_ + n * step_; it needs taps up to end - 1, and its
  // centre (kHalf - 1 frames past the first tap) must lie before `until`.
  std::uint64_t last = end >= static_cast<std::size_t>(kTaps) ? (static_cast<std::uint64_t>(end - kTaps + 1) << 32) : 0;
  if (until != SIZE_MAX) {
    const std::uint64_t centre_limit = until >= static_cast<std::size_t>(kHalf - 1) ? static_cast<std::uint64_t>(until - (kHalf - 1)) << 32 : 0;
    last = std::min(last, centre_limit);
  }
  if (last <= pos_) return 0;
  return static_cast<std::size_t>((last - 1 - pos_) / step_) + 1;
}

void Resampler::emit(std::size_t count, float* o) {
  for (std::size_t n = 0; n < count; ++n, pos_ += step_) {
    const std::size_t first = static_cast<std::size_t>(pos_ >> 32);
    // Phase: the top 8 bits of the fraction pick the row, the next 24 interpolate.
    const std::uint32_t frac = static_cast<std::uint32_t>(pos_);
    const float* a = table_.data() + static_cast<std::size_t>(frac >> 24) * kTaps;
    const float f = static_cast<float>(frac & 0xFFFFFF) * (1.0f / 16777216.0f);
    const float* l = left_.data() + first;
    const float* r = right_.data() + first;
#if defined(__SSE2__)
    const __m128 vf = _mm_set1_ps(f);
    // Two accumulators per channel halve the chain of dependent additions.
    __m128 sl0 = _mm_setzero_ps(), sr0 = _mm_setzero_ps(), sl1 = _mm_setzero_ps(), sr1 = _mm_setzero_ps();
    for (int k = 0; k < kTaps; k += 8) {
      const __m128 ca0 = _mm_loadu_ps(a + k), ca1 = _mm_loadu_ps(a + k + 4);
      const __m128 c0 = _mm_add_ps(ca0, _mm_mul_ps(vf, _mm_sub_ps(_mm_loadu_ps(a + kTaps + k), ca0)));
      const __m128 c1 = _mm_add_ps(ca1, _mm_mul_ps(vf, _mm_sub_ps(_mm_loadu_ps(a + kTaps + k + 4), ca1)));
      sl0 = _mm_add_ps(sl0, _mm_mul_ps(c0, _mm_loadu_ps(l + k)));
      sr0 = _mm_add_ps(sr0, _mm_mul_ps(c0, _mm_loadu_ps(r + k)));
      sl1 = _mm_add_ps(sl1, _mm_mul_ps(c1, _mm_loadu_ps(l + k + 4)));
      sr1 = _mm_add_ps(sr1, _mm_mul_ps(c1, _mm_loadu_ps(r + k + 4)));
    }
    // Lanes summed in the same order as the portable loop below.
    alignas(16) float vl[4], vr[4];
    _mm_store_ps(vl, _mm_add_ps(sl0, sl1));
    _mm_store_ps(vr, _mm_add_ps(sr0, sr1));
    o[2 * n] = (vl[0] + vl[2]) + (vl[1] + vl[3]);
    o[2 * n + 1] = (vr[0] + vr[2]) + (vr[1] + vr[3]);
#else
    float sl[8] = {}, sr[8] = {};
    for (int k = 0; k < kTaps; ++k) {
      const float c = a[k] + f * (a[kTaps + k] - a[k]);
      sl[k & 7] += c * l[k];
      sr[k & 7] += c * r[k];
    }
    o[2 * n] = ((sl[0] + sl[4]) + (sl[2] + sl[6])) + ((sl[1] + sl[5]) + (sl[3] + sl[7]));
    o[2 * n + 1] = ((sr[0] + sr[4]) + (sr[2] + sr[6])) + ((sr[1] + sr[5]) + (sr[3] + sr[7]));
#endif
  }
}

void Resampler::process(const float* in, std::size_t frames, std::vector<float>& out) {
  const std::size_t base = left_.size();
  left_.resize(base + frames);
  right_.resize(base + frames);
  for (std::size_t i = 0; i < frames; ++i) {
    left_[base + i] = in[2 * i];
    right_[base + i] = in[2 * i + 1];
  }
  const std::size_t size = left_.size();
  for (;;) {
    const std::size_t until = changes_.empty() ? SIZE_MAX : changes_.front().at;
    const std::size_t count = ready(size, until);
    if (count > 0) {
      const std::size_t at = out.size();
      out.resize(at + count * 2);
      emit(count, out.data() + at);
    }
    if (changes_.empty()) break;
    // The next output's centre has reached the first frame of the new rate: the time past that
    // frame, measured at the old rate, continues at the new one.
    const std::uint64_t centre = pos_ + (static_cast<std::uint64_t>(kHalf - 1) << 32);
    const std::uint64_t edge = static_cast<std::uint64_t>(changes_.front().at) << 32;
    if (centre < edge) break;  // waiting for more source frames
    const std::uint64_t old_step = step_;
    apply(changes_.front().rate);
    changes_.erase(changes_.begin());
    const auto past = static_cast<std::uint64_t>(static_cast<unsigned __int128>(centre - edge) * step_ / old_step);
    pos_ = edge + past - (static_cast<std::uint64_t>(kHalf - 1) << 32);
  }
  // Drop the history no future output frame reaches.
  const std::size_t used = std::min(static_cast<std::size_t>(pos_ >> 32), size);
  if (used > 0) {
    left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(used));
    right_.erase(right_.begin(), right_.begin() + static_cast<std::ptrdiff_t>(used));
    pos_ -= static_cast<std::uint64_t>(used) << 32;
    for (Change& c : changes_) c.at -= used;
  }
}

}  // namespace vpc
