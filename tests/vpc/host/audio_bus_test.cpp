// The audio bus: exact frame counts against virtual time, resampling that keeps pitch and
// continuity, the 48 kHz bypass, mixing and clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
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
  for (double rate : {44100.0, 22050.0, 11025.0, 4000.0}) {
    SCOPED_TRACE(rate);
    AudioBus bus;
    Sine s(rate, 1000, 0.5f);
    s.bind(bus.add(&s, rate));
    const auto out = pull_all(bus, 7 * kNsPerMs, 2 * kNsPerSecond);
    // The pad is silence; the sine starts after it and stays in phase: its rising crossings
    // sit at the same place in every period (48 frames) from start to end.
    for (std::size_t i = 0; i < AudioBus::kLatencyPad / 2; ++i) ASSERT_EQ(out[i * 2], 0) << i;
    std::vector<double> phases;
    for (std::size_t i = AudioBus::kLatencyPad + 100; i < out.size() / 2; ++i) {
      const int prev = out[(i - 1) * 2], cur = out[i * 2];
      if (prev < 0 && cur >= 0) phases.push_back(static_cast<double>(i % 48) - static_cast<double>(cur) / (cur - prev));
    }
    ASSERT_GT(phases.size(), 1800u);
    for (double p : phases) ASSERT_NEAR(p, phases.front(), 0.05);
  }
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

// A source that plays a script of steps, each either sound or silence, pushing silence as a
// count or as written-out zeros.
class Scripted : public AudioSource {
 public:
  struct Step {
    ns_t until;  // renders up to this time...
    bool sound;  // ...a ramp, or silence
  };
  Scripted(std::vector<Step> script, bool counted) : script_(std::move(script)), counted_(counted) {}
  AudioStream* stream = nullptr;
  void render_to(ns_t t) override {
    const auto due = AudioBus::frames_at(t);
    while (done_ < due) {
      std::size_t k = 0;
      while (k + 1 < script_.size() && AudioBus::frames_at(script_[k].until) <= done_) ++k;
      const std::uint64_t end = std::min(due, AudioBus::frames_at(script_[k].until));
      const std::size_t n = static_cast<std::size_t>(std::max<std::uint64_t>(end, done_ + 1) - done_);
      if (script_[k].sound) {
        std::vector<float> f;
        for (std::size_t i = 0; i < n; ++i) {
          const float v = static_cast<float>((done_ + i) % 97) / 150.0f - 0.3f;
          f.push_back(v);
          f.push_back(-v);
        }
        stream->push(f.data(), n);
      } else if (counted_) {
        stream->push_silence(n);
      } else {
        const std::vector<float> zeros(n * 2, 0.0f);
        stream->push(zeros.data(), n);
      }
      done_ += n;
    }
  }

 private:
  std::vector<Step> script_;
  bool counted_;
  std::uint64_t done_ = 0;
};

TEST(AudioBus, CountedSilenceMixesExactlyAsWrittenOutZeros) {
  const std::vector<Scripted::Step> script = {
      {3 * kNsPerMs, false},  {17 * kNsPerMs, true}, {40 * kNsPerMs, false},
      {41 * kNsPerMs, true},  {45 * kNsPerMs, false}, {90 * kNsPerMs, true},
      {2500 * kNsPerMs, false}};
  for (double rate : {48000.0, 22050.0}) {  // straight into the mix, and through the resampler
    SCOPED_TRACE(rate);
    std::vector<std::int16_t> out[2];
    for (int counted = 0; counted < 2; ++counted) {
      AudioBus bus;
      Scripted s(script, counted != 0);
      Sine other(48000, 440, 0.25f);  // a second source under the first
      s.stream = bus.add(&s, rate);
      other.bind(bus.add(&other, 48000));
      for (ns_t t : {1 * kNsPerMs, 10 * kNsPerMs, 10 * kNsPerMs + 7, 44 * kNsPerMs, 300 * kNsPerMs,
                     2600 * kNsPerMs})
        bus.pull_until(t, out[counted]);
    }
    EXPECT_EQ(out[0], out[1]);
  }
}

// A source that renders ahead of the pull in blocks written in place, as the sound kit does,
// against one that pushes exactly what is due. Each holds back for its first 5 ms (the mix
// owes it those frames), queues 9 ms of silence as a count from 20 ms, and at set times starts its sound
// over from the frames due then: the one ahead takes back what it rendered past them.
class Ahead : public AudioSource {
 public:
  explicit Ahead(bool in_place) : in_place_(in_place) {}
  void bind(AudioStream* s) { stream_ = s; }
  void render_to(ns_t t) override {
    if (t < 5 * kNsPerMs) return;
    const std::uint64_t due = AudioBus::frames_at(t);
    if (cuts_.size() < std::size(kRestarts) && t >= kRestarts[cuts_.size()]) {
      cuts_.push_back(due);
      if (done_ > due) {
        stream_->take_back(static_cast<std::size_t>(done_ - due));
        done_ = due;
      }
    }
    const std::uint64_t goal = in_place_ ? due + 1500 + (due % 7) * 100 : due;  // uneven blocks
    const std::uint64_t quiet = AudioBus::frames_at(20 * kNsPerMs), quiet_end = AudioBus::frames_at(29 * kNsPerMs);
    while (done_ < goal) {
      if (done_ >= quiet && done_ < quiet_end) {  // the silence, as a count
        const std::uint64_t n = std::min(goal, quiet_end) - done_;
        stream_->push_silence(static_cast<std::size_t>(n));
        done_ += n;
        continue;
      }
      const std::uint64_t upto = done_ < quiet ? std::min(goal, quiet) : goal;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(upto - done_, 700));
      float* out = in_place_ ? stream_->reserve(n) : (block_.resize(n * 2), block_.data());
      ASSERT_NE(out, nullptr);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t frame = done_ + i;
        std::size_t e = 0;  // the last start at or before this frame
        while (e + 1 < cuts_.size() && cuts_[e + 1] <= frame) ++e;
        out[i * 2] = static_cast<float>((frame - cuts_[e]) % 113) / 200.0f - 0.25f;
        out[i * 2 + 1] = static_cast<float>(e) / 10.0f;
      }
      if (in_place_)
        stream_->commit(n);
      else
        stream_->push(out, n);
      done_ += n;
    }
  }

 private:
  static constexpr ns_t kRestarts[] = {0, 33 * kNsPerMs + 17, 61 * kNsPerMs, 62 * kNsPerMs + 500};
  bool in_place_;
  AudioStream* stream_ = nullptr;
  std::vector<std::uint64_t> cuts_;  // the frame each start of the sound counts from
  std::uint64_t done_ = 0;
  std::vector<float> block_;
};

TEST(AudioBus, FramesWrittenInPlaceAheadOfTimeMixAsPushedOnes) {
  for (const bool with_other : {false, true}) {  // straight from the FIFO, and through the mix
    SCOPED_TRACE(with_other);
    std::vector<std::int16_t> out[2];
    ns_t last = 0;
    for (int in_place = 0; in_place < 2; ++in_place) {
      AudioBus bus;
      Ahead a(in_place != 0);
      a.bind(bus.add(&a, 48000));
      Sine other(48000, 440, 0.25f);
      if (with_other) other.bind(bus.add(&other, 48000));
      for (ns_t t = 0; t <= 200 * kNsPerMs; t += 3 * kNsPerMs + 123) {
        bus.pull_until(t, out[in_place]);
        last = t;
      }
    }
    ASSERT_EQ(out[0].size(), 2 * AudioBus::frames_at(last));
    EXPECT_TRUE(out[0] == out[1]);
    if (!with_other) {  // silent while held and in the counted silence, sounding after each
      auto frame = [&](ns_t t) { return out[0][2 * AudioBus::frames_at(t)]; };
      EXPECT_EQ(frame(2 * kNsPerMs), 0);
      EXPECT_NE(frame(7 * kNsPerMs), 0);
      EXPECT_EQ(frame(25 * kNsPerMs), 0);
      EXPECT_NE(frame(30 * kNsPerMs), 0);
    }
  }
}

TEST(AudioBus, MixRoundsToNearestEvenAndClampsInEveryPosition) {
  // Frames of chosen values, pushed in a run long enough for any blocked conversion and its tail.
  const float values[] = {0.0f,      1.0f / 32767, 0.5f / 32767, 1.5f / 32767, -0.5f / 32767,
                          -2.5f / 32767, 0.25f,   -0.25f,       1.0f,         -1.0f,
                          1.5f,      -1.5f,        0.999999f,    1e-30f,       -3.5f / 32767};
  class Values : public AudioSource {
   public:
    AudioStream* stream = nullptr;
    std::vector<float> frames;
    void render_to(ns_t t) override {
      const auto due = AudioBus::frames_at(t);
      if (due > done_ && !frames.empty()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - done_, frames.size() / 2 - done_));
        stream->push(frames.data() + done_ * 2, n);
        done_ += n;
      }
    }
    std::uint64_t done_ = 0;
  };
  AudioBus bus;
  Values s;
  s.stream = bus.add(&s, 48000);
  for (int i = 0; i < 37; ++i) {
    const float v = values[i % std::size(values)];
    s.frames.push_back(v);
    s.frames.push_back(values[(i + 3) % std::size(values)]);
  }
  std::vector<std::int16_t> out;
  bus.pull_until(AudioBus::frames_at(0) + 37 * kNsPerSecond / 48000 + 1, out);
  ASSERT_EQ(out.size(), s.frames.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float v = std::clamp(s.frames[i] * 32767.0f, -32768.0f, 32767.0f);
    EXPECT_EQ(out[i], static_cast<std::int16_t>(std::lrint(v))) << i << ": " << s.frames[i];
  }
}

}  // namespace
}  // namespace vpc
