// The audio bus: exact frame counts against virtual time, resampling that keeps pitch and
// continuity, the 48 kHz bypass, mixing and clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vpc/core/audio_bus.h"

namespace vpc {
namespace {

// A sine source that renders exactly the frames due "up to t" at its rate.
class Sine : public AudioSource {
 public:
  Sine(double rate, double hz, float amp) : rate_(rate), hz_(hz), amp_(amp) {}
  void bind(AudioStream* s) { stream_ = s; }
  void render_to(ns_t t) override {
    const auto due = static_cast<std::uint64_t>(static_cast<__int128>(t) * static_cast<std::int64_t>(rate_) / kNsPerSecond);
    buf_.clear();
    for (; done_ < due; ++done_) {
      const float v = amp_ * static_cast<float>(std::sin(2.0 * M_PI * hz_ * static_cast<double>(done_) / rate_));
      buf_.push_back(v);
      buf_.push_back(-v);
    }
    if (!buf_.empty()) stream_->push(buf_.data(), buf_.size() / 2);
  }
  std::uint64_t done_ = 0;

 private:
  double rate_, hz_;
  float amp_;
  AudioStream* stream_ = nullptr;
  std::vector<float> buf_;
};

// Pulls in steps of `step` up to `end` and returns everything.
std::vector<std::int16_t> pull_all(AudioBus& bus, ns_t step, ns_t end) {
  std::vector<std::int16_t> out;
  for (ns_t t = step; t <= end; t += step) bus.pull_until(t, out);
  return out;
}

TEST(AudioBus, FrameCountFollowsVirtualTimeExactly) {
  AudioBus bus;
  Sine s(44100, 440, 0.5f);
  s.bind(bus.add(&s, 44100));
  std::vector<std::int16_t> out;
  // Irregular pull times, including ones that fall between two frames and repeated times.
  const ns_t times[] = {1, 20833, 20834, 1000000, 1000000, 7777777, 10000000, 333333333, 999999999,
                        1000000000, 3000000007};
  for (ns_t t : times) {
    bus.pull_until(t, out);
    const std::uint64_t expect = static_cast<std::uint64_t>(static_cast<__int128>(t) * 48000 / 1000000000);
    EXPECT_EQ(bus.frames(), expect) << "t=" << t;
    EXPECT_EQ(out.size(), expect * 2) << "t=" << t;
  }
  // Time never runs back: an earlier pull adds nothing.
  EXPECT_EQ(bus.pull_until(5, out), 0u);
}

TEST(AudioBus, ResampledSineKeepsItsFrequencyAndIsContinuous) {
  AudioBus bus;
  Sine s(44100, 1000, 0.5f);
  s.bind(bus.add(&s, 44100));
  const auto out = pull_all(bus, 10 * kNsPerMs, 2 * kNsPerSecond);
  ASSERT_EQ(out.size(), 2u * 96000);
  // Rising zero crossings of the left channel over the second second: 1000 of them.
  int crossings = 0;
  int max_step = 0;
  int peak = 0;
  for (std::size_t i = 48000; i < 96000; ++i) {
    const int prev = out[(i - 1) * 2], cur = out[i * 2];
    if (prev < 0 && cur >= 0) ++crossings;
    max_step = std::max(max_step, std::abs(cur - prev));
    peak = std::max(peak, std::abs(cur));
    EXPECT_EQ(out[i * 2 + 1], -cur) << "right channel at " << i;
  }
  EXPECT_NEAR(crossings, 1000, 1);
  // Amplitude kept, and no gap or jump: a 1 kHz sine at half scale moves at most ~2145 per frame.
  EXPECT_NEAR(peak, 16383, 200);
  EXPECT_LT(max_step, 2300);
}

TEST(AudioBus, ResampledSourceHasOneFixedLatency) {
  AudioBus bus;
  Sine s(44100, 1000, 0.5f);
  s.bind(bus.add(&s, 44100));
  const auto out = pull_all(bus, 7 * kNsPerMs, 2 * kNsPerSecond);
  // The pad is silence; the sine starts after it and stays in phase: its rising crossings sit
  // at the same place in every period (48 frames) from start to end.
  for (std::size_t i = 0; i < AudioBus::kLatencyPad / 2; ++i) EXPECT_EQ(out[i * 2], 0) << i;
  std::vector<double> phases;
  for (std::size_t i = AudioBus::kLatencyPad + 100; i < out.size() / 2; ++i) {
    const int prev = out[(i - 1) * 2], cur = out[i * 2];
    if (prev < 0 && cur >= 0) phases.push_back(static_cast<double>(i % 48) - static_cast<double>(cur) / (cur - prev));
  }
  ASSERT_GT(phases.size(), 1800u);
  for (double p : phases) EXPECT_NEAR(p, phases.front(), 0.05);
}

TEST(AudioBus, SourcesAt48kHzBypassTheResampler) {
  AudioBus bus;
  Sine s(48000, 750, 0.25f);
  s.bind(bus.add(&s, 48000));
  const auto out = pull_all(bus, 10 * kNsPerMs, 100 * kNsPerMs);
  ASSERT_EQ(out.size(), 2u * 4800);
  for (std::size_t i = 0; i < 4800; ++i) {
    const float v = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 750 * static_cast<double>(i) / 48000));
    ASSERT_EQ(out[i * 2], static_cast<std::int16_t>(std::lrint(v * 32767.0f))) << i;
  }
}

TEST(AudioBus, MixesSourcesAndClamps) {
  // Constant sources at 48 kHz: 0.75 + 0.75 clamps to full scale, then one source removed.
  class Dc : public AudioSource {
   public:
    explicit Dc(float v) : v_(v) {}
    AudioStream* stream = nullptr;
    void render_to(ns_t t) override {
      const auto due = static_cast<std::uint64_t>(t * 48000 / kNsPerSecond);
      for (; done_ < due; ++done_) {
        const float f[2] = {v_, -v_};
        stream->push(f, 1);
      }
    }

   private:
    float v_;
    std::uint64_t done_ = 0;
  };
  AudioBus bus;
  Dc a(0.75f), b(0.75f), c(-0.25f);
  a.stream = bus.add(&a, 48000);
  b.stream = bus.add(&b, 48000);
  std::vector<std::int16_t> out;
  bus.pull_until(kNsPerMs, out);
  ASSERT_EQ(out.size(), 96u);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  bus.remove(&b);
  c.stream = bus.add(&c, 48000);
  out.clear();
  bus.pull_until(2 * kNsPerMs, out);
  ASSERT_EQ(out.size(), 96u);
  EXPECT_EQ(out[0], static_cast<std::int16_t>(std::lrint(0.5f * 32767.0f)));
}

TEST(AudioBus, ASourceThatFallsBehindStaysAlignedWithTime) {
  // A 48 kHz source that renders nothing for 10 ms and then catches up: the gap is silence and
  // the frames it owes are dropped, so later frames land at their own time.
  class Late : public AudioSource {
   public:
    AudioStream* stream = nullptr;
    bool hold = true;
    void render_to(ns_t t) override {
      if (hold) return;
      const auto due = static_cast<std::uint64_t>(t * 48000 / kNsPerSecond);
      for (; done_ < due; ++done_) {
        const float v = static_cast<float>(done_ % 100) / 200.0f;
        const float f[2] = {v, v};
        stream->push(f, 1);
      }
    }
    std::uint64_t done_ = 0;
  };
  AudioBus bus;
  Late s;
  s.stream = bus.add(&s, 48000);
  std::vector<std::int16_t> out;
  bus.pull_until(10 * kNsPerMs, out);
  s.hold = false;
  bus.pull_until(20 * kNsPerMs, out);
  ASSERT_EQ(out.size(), 2u * 960);
  for (std::size_t i = 0; i < 480; ++i) EXPECT_EQ(out[i * 2], 0);
  for (std::size_t i = 480; i < 960; ++i)
    EXPECT_EQ(out[i * 2], static_cast<std::int16_t>(std::lrint(static_cast<float>(i % 100) / 200.0f * 32767.0f)))
        << i;
}

}  // namespace
}  // namespace vpc
