// The window's pacing and frame choice against a fake sound device and a fake wall clock: the
// frame shown always belongs to the sound being heard (less than one frame behind it, never
// ahead), where showing the newest frame would run 60-90 ms ahead; without a sound device
// the wall clock paces the run and a run that fell behind is not hurried.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vpc/host/frame_queue.h"
#include "vpc/host/pacing.h"

namespace vpc::host {
namespace {

constexpr ns_t kSlice = 10 * kNsPerMs;
// Mode 13h: 449 lines of 800 dots at 25.175 MHz; the capture 437 lines into the frame.
constexpr double kPeriod = 449.0 * 800.0 * 1e9 / 25175000.0;

ns_t capture_time(int k) { return static_cast<ns_t>((k + 437.0 / 449.0) * kPeriod); }

// Plays in fake wall time at 48 kHz from its first queued sample, keeping `latency` frames
// in its own buffer before they are heard.
class FakeAudio final : public AudioOut {
 public:
  explicit FakeAudio(const ns_t& wall) : wall_(wall) {}
  void queue(const std::int16_t*, std::size_t frames) override {
    if (pushed_ == 0) start_ = wall_;
    pushed_ += frames;
  }
  std::size_t queued_frames() override { return pushed_ - taken(); }
  std::size_t latency_frames() override { return kLatency; }
  // The virtual time of the sound coming out of the speaker now.
  ns_t truly_heard() const {
    const std::size_t t = taken();
    return t < kLatency ? 0 : static_cast<ns_t>(t - kLatency) * kNsPerSecond / 48000;
  }
  static constexpr std::size_t kLatency = 1024;

 private:
  std::size_t taken() const {
    if (pushed_ == 0) return 0;
    return std::min<std::size_t>(pushed_, static_cast<std::size_t>((wall_ - start_) * 48000 / kNsPerSecond));
  }
  const ns_t& wall_;
  ns_t start_ = 0;
  std::size_t pushed_ = 0;
};

struct HostRun {
  ns_t wall = 0;
  ns_t virt = 0;
  int next_frame = 0;
  FrameQueue frames;
  std::vector<std::int16_t> silence = std::vector<std::int16_t>(2 * 480, 0);

  // One host slice of the machine: its frames, then its sound.
  void slice(Pacer& pacer) {
    virt += kSlice;
    for (; capture_time(next_frame) <= virt; ++next_frame) {
      Frame f;
      f.number = static_cast<std::uint64_t>(next_frame);
      f.time = capture_time(next_frame);
      f.width = 320;
      f.height = 200;
      frames.add(f);
    }
    pacer.play(silence.data(), 480, virt);
  }
};

TEST(Pacing, FrameShownStaysWithinOneFrameOfTheSoundHeard) {
  HostRun run;
  FakeAudio audio(run.wall);
  AudioPacer pacer(audio);
  int checked = 0;
  ns_t worst_newest = 0;
  for (int s = 0; s < 500; ++s) {
    run.slice(pacer);
    while (pacer.ahead()) {
      run.wall += 2 * kNsPerMs;
      const ns_t truth = audio.truly_heard();
      if (truth > 0) {
        EXPECT_NEAR(pacer.heard(), truth, 1);  // rounding of the sample time
      }
      bool fresh = false;
      const Frame* f = run.frames.pick(pacer.heard(), fresh);
      if (truth < capture_time(0)) continue;
      ASSERT_NE(f, nullptr) << "at " << truth;
      EXPECT_LE(f->time, truth);
      EXPECT_LT(truth - f->time, static_cast<ns_t>(kPeriod)) << "frame " << f->number << " at " << truth;
      worst_newest = std::max(worst_newest, capture_time(run.next_frame - 1) - truth);
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
  // Showing the newest frame instead would be this far ahead of the sound.
  EXPECT_GT(worst_newest, 60 * kNsPerMs);
  EXPECT_LE(run.frames.size(), FrameQueue::kKeep);
}

TEST(Pacing, WithoutSoundTheWallClockPacesAndALateRunIsNotHurried) {
  HostRun run;
  WallPacer pacer([&run] { return run.wall; });
  for (int s = 0; s < 100; ++s) {
    run.slice(pacer);
    while (pacer.ahead()) run.wall += 2 * kNsPerMs;
    // Virtual time keeps within a slice of the wall time since the start.
    EXPECT_LE(run.virt - run.wall, kSlice + WallPacer::kLead);
    EXPECT_GE(run.virt - run.wall, -2 * kNsPerMs);
    bool fresh = false;
    const Frame* f = run.frames.pick(pacer.heard(), fresh);
    if (f) {
      EXPECT_LT(pacer.heard() - f->time, static_cast<ns_t>(kPeriod));
    }
  }
  // The machine stalls for a second of wall time: afterwards it goes on at the wall clock's
  // pace from where it is, without a burst to make up the second.
  run.wall += kNsPerSecond;
  run.slice(pacer);
  EXPECT_EQ(pacer.heard(), run.virt);
  EXPECT_FALSE(pacer.ahead());
  run.slice(pacer);
  run.slice(pacer);
  EXPECT_TRUE(pacer.ahead());  // 20 ms of virtual time in no wall time
}

}  // namespace
}  // namespace vpc::host
