// The audio bus's sample-rate converter: against libsamplerate's best converter as the
// reference, image and alias rejection, exact timing, independence from block sizes, and rate
// changes that keep the sound in its place in time.
#include <gtest/gtest.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vpc/core/resampler.h"

namespace vpc {
namespace {

constexpr double kOut = 48000;

// Interleaved stereo: the left channel `left`, the right its negative half.
std::vector<float> stereo(const std::vector<double>& left) {
  std::vector<float> v(left.size() * 2);
  for (std::size_t i = 0; i < left.size(); ++i) {
    v[2 * i] = static_cast<float>(left[i]);
    v[2 * i + 1] = static_cast<float>(-0.5 * left[i]);
  }
  return v;
}

std::vector<double> tone(double rate, double hz, double amp, std::size_t frames) {
  std::vector<double> v(frames);
  for (std::size_t i = 0; i < frames; ++i) v[i] = amp * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
  return v;
}

// Tones and low-passed noise up to 0.3 of the lower of the two rates: the kind of signal a card
// plays, within the converter's passband.
std::vector<double> music(double rate, std::size_t frames) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> v(frames);
  double lp[4] = {};
  const double band = std::min(rate, 48000.0);
  const double a = 1 - std::exp(-2 * M_PI * 0.1 * band / rate);  // four one-pole sections at 0.1 of it
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    lp[0] += a * (noise(gen) - lp[0]);
    for (int k = 1; k < 4; ++k) lp[k] += a * (lp[k - 1] - lp[k]);
    v[i] = 0.3 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 0.3 * band * t) + 0.2 * lp[3];
  }
  return v;
}

std::vector<float> convert(const std::vector<float>& in, double rate, std::size_t block) {
  Resampler r(rate, kOut);
  std::vector<float> out;
  const std::size_t frames = in.size() / 2;
  for (std::size_t done = 0; done < frames; done += block) r.process(in.data() + done * 2, std::min(block, frames - done), out);
  return out;
}

std::vector<float> reference(const std::vector<float>& in, double rate) {
  std::vector<float> out(static_cast<std::size_t>(static_cast<double>(in.size()) * kOut / rate) + 64);
  SRC_DATA d{};
  d.data_in = in.data();
  d.input_frames = static_cast<long>(in.size() / 2);
  d.data_out = out.data();
  d.output_frames = static_cast<long>(out.size() / 2);
  d.src_ratio = kOut / rate;
  EXPECT_EQ(src_simple(&d, SRC_SINC_BEST_QUALITY, 2), 0);
  out.resize(static_cast<std::size_t>(d.output_frames_gen) * 2);
  return out;
}

// Level in dB (re full scale) of a tone of `hz` in channel 0 over output frames [from, to).
double level_db(const std::vector<float>& v, double hz, std::size_t from, std::size_t to) {
  double re = 0, im = 0, w = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double h = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i - from) / static_cast<double>(to - from));
    const double ph = 2 * M_PI * hz * static_cast<double>(i) / kOut;
    re += h * v[2 * i] * std::cos(ph);
    im += h * v[2 * i] * std::sin(ph);
    w += h;
  }
  return 20 * std::log10(2 * std::hypot(re, im) / w + 1e-30);
}

// The source rates the cards produce: the GF1 at 14 and 32 voices, the SB's usual rates, and
// one above the output rate.
const double kRates[] = {44100, 19293.75, 22050, 22222.222, 11025, 96000};

TEST(Resampler, MatchesTheReferenceConverterWithinItsTolerance) {
  for (double rate : kRates) {
    SCOPED_TRACE(rate);
    const auto in = stereo(music(rate, static_cast<std::size_t>(rate * 3)));
    const auto got = convert(in, rate, 441);
    const auto want = reference(in, rate);
    // Compare the middle second, where both have settled: within the passband the two agree
    // to better than 55 dB below the signal.
    double err = 0, sig = 0;
    for (std::size_t i = 48000; i < 96000; ++i) {
      for (int c = 0; c < 2; ++c) {
        const double d = got[2 * i + c] - want[2 * i + c];
        err += d * d;
        sig += static_cast<double>(want[2 * i + c]) * want[2 * i + c];
      }
    }
    EXPECT_LT(10 * std::log10(err / sig), -55.0);
  }
}

TEST(Resampler, TonesPassAndTheirImagesAndAliasesAreRejected) {
  for (double rate : kRates) {
    SCOPED_TRACE(rate);
    // A tone at a fifth of the source rate, or 5 kHz above the output's band when the source
    // is faster: what must not be heard is its image (rate - f) or alias (48000 - f). The
    // window's stopband lies about 72 dB down; the tone is at -6 dB.
    const double f = rate > kOut ? 29000 : rate * 0.2;
    const auto out = convert(stereo(tone(rate, f, 0.5, static_cast<std::size_t>(rate))), rate, 480);
    double ghost = rate > kOut ? kOut - f : rate - f;
    if (ghost > kOut / 2) ghost = kOut - ghost;
    if (rate <= kOut) {
      EXPECT_NEAR(level_db(out, f, 9600, 38400), 20 * std::log10(0.5), 0.1);
    }
    EXPECT_LT(level_db(out, ghost, 9600, 38400), -78.0);
  }
}

TEST(Resampler, AConstantLevelPassesUnchangedAtEveryPhase) {
  for (double rate : {44100.0, 19293.75, 8000.0}) {
    const auto out = convert(stereo(std::vector<double>(static_cast<std::size_t>(rate) / 2, 0.25)), rate, 100);
    for (std::size_t i = 2000; i < 20000; ++i) ASSERT_NEAR(out[2 * i], 0.25f, 2e-6f) << rate << " frame " << i;
  }
}

TEST(Resampler, AnImpulseLandsAtItsOwnTime) {
  for (double rate : {44100.0, 22050.0, 11025.0}) {
    std::vector<double> in(static_cast<std::size_t>(rate), 0.0);
    const std::size_t k = in.size() / 2 + 3;
    in[k] = 1;
    const auto out = convert(stereo(in), rate, 64);
    double sum = 0, moment = 0;
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
      const double e = static_cast<double>(out[2 * i]) * out[2 * i];
      sum += e;
      moment += e * static_cast<double>(i);
    }
    EXPECT_NEAR(moment / sum, static_cast<double>(k) * kOut / rate, 0.01) << rate;
  }
}

TEST(Resampler, OutputIsTheSameWhateverTheBlockSizes) {
  const double rate = 22222.222;
  const auto in = stereo(music(rate, 20000));
  const auto whole = convert(in, rate, in.size());
  for (std::size_t block : {1u, 7u, 48u, 1000u}) {
    const auto parts = convert(in, rate, block);
    ASSERT_EQ(parts.size(), whole.size()) << block;
    EXPECT_TRUE(std::equal(parts.begin(), parts.end(), whole.begin())) << block;
  }
  // Everything but the filter's last half is out: 20000 source frames at 22222 Hz.
  EXPECT_NEAR(static_cast<double>(whole.size() / 2), (20000 - Resampler::kHalf) * kOut / rate, 2);
}

// A 1 kHz tone defined in time, rendered at one rate, then at another from a change on: its
// zero crossings must stay on the same 48-frame grid across the change, whatever the rates.
TEST(Resampler, ARateChangeKeepsTheSoundInItsPlaceInTime) {
  const std::pair<double, double> changes[] = {{3906.25, 22050}, {22050, 3906.25}, {44100, 19293.75}, {11025, 96000}};
  for (auto [r1, r2] : changes) {
    SCOPED_TRACE(testing::Message() << r1 << " -> " << r2);
    Resampler r(r1, kOut);
    std::vector<float> out;
    // Source frame i of each part sits at time (i / rate) from the part's start; the second
    // part starts where the first one's frames end.
    const auto part = [&](double rate, double t0, std::size_t frames) {
      std::vector<double> v(frames);
      for (std::size_t i = 0; i < frames; ++i) v[i] = 0.5 * std::sin(2 * M_PI * 1000 * (t0 + static_cast<double>(i) / rate));
      const auto s = stereo(v);
      for (std::size_t done = 0; done < frames; done += 100) r.process(s.data() + done * 2, std::min<std::size_t>(100, frames - done), out);
    };
    const std::size_t first = static_cast<std::size_t>(r1 / 2);
    part(r1, 0, first);
    r.set_rate(r2);
    part(r2, static_cast<double>(first) / r1, static_cast<std::size_t>(r2 / 2));
    // Within the filter's reach of the change (half its taps at the slower rate) the taps mix
    // frames of the two rates, a short transient; everywhere else the crossings stay put.
    const double change = static_cast<double>(first) / r1 * kOut;
    const double reach = Resampler::kHalf / std::min(r1, r2) * kOut;
    int crossings = 0;
    for (std::size_t i = 1000; i < out.size() / 2; ++i) {
      const double prev = out[2 * (i - 1)], cur = out[2 * i];
      if (!(prev < 0 && cur >= 0)) continue;
      if (std::fabs(static_cast<double>(i) - change) < reach) continue;
      ++crossings;
      ASSERT_NEAR(static_cast<double>(i % 48) - cur / (cur - prev), 0.0, 0.05) << "frame " << i;
    }
    EXPECT_GT(crossings, 800);
  }
}

}  // namespace
}  // namespace vpc
