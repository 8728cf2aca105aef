// The sound: sync commands change nothing in it, and it does not depend on when the bus pulls.
#include <gtest/gtest.h>

#include "tests/vpc/soundkit/fixture.h"

namespace soundkit_test {
namespace {

// Plays quendral.xm from `bytes` for `length` and returns the bus's output, pulled at the
// virtual times that `next_pull` gives.
// At a mixing rate other than 48 kHz the kit's frames go through the bus's converter.
template <class NextPull>
std::vector<std::int16_t> play(const std::vector<std::uint8_t>& bytes, vpc::ns_t length,
                               NextPull next_pull, int rate = 0) {
  DataDir dir;
  dir.write("quendral.xm", bytes);
  Rig rig(dir.path());
  std::vector<std::int16_t> out;
  rig.start("quendral.xm", rate);
  while (rig.m->now() < length) {
    rig.run_until(std::min(length, next_pull(rig.m->now())));
    rig.m->audio.pull_until(rig.m->now(), out);
  }
  return out;
}

vpc::ns_t every_10ms(vpc::ns_t t) { return t + 10 * vpc::kNsPerMs; }

double energy(const std::vector<std::int16_t>& v) {
  double e = 0;
  for (std::int16_t s : v) e += static_cast<double>(s) * s;
  return e;
}

TEST(SoundKitAudio, SyncCommandsDoNotChangeTheSound) {
  const vpc::ns_t length = 6 * vpc::kNsPerSecond;
  const auto with = play(xm::serialise(fixture_module(fixture_syncs())), length, every_10ms);
  const auto without = play(xm::serialise(fixture_module({})), length, every_10ms);
  ASSERT_EQ(with.size(), without.size());
  EXPECT_GT(energy(with), 0.0);  // there is music to compare
  EXPECT_TRUE(with == without);
}

TEST(SoundKitAudio, SamplesDoNotDependOnThePullSchedule) {
  const vpc::ns_t length = 3 * vpc::kNsPerSecond;
  const auto bytes = xm::serialise(fixture_module(fixture_syncs()));
  for (const int rate : {48000, 22050}) {  // rendered into the bus's queue, and converted
    SCOPED_TRACE(rate);
    const auto regular = play(bytes, length, every_10ms, rate);
    std::uint32_t seed = 12345;
    const auto irregular = play(bytes, length, [&](vpc::ns_t t) {
      seed = seed * 1664525u + 1013904223u;
      return t + 1 + static_cast<vpc::ns_t>(seed % 7'000'000u);  // 1 ns to 7 ms
    }, rate);
    ASSERT_EQ(regular.size(), irregular.size());
    EXPECT_EQ(regular.size(), 2u * vpc::AudioBus::frames_at(length));
    EXPECT_GT(energy(regular), 0.0);
    EXPECT_TRUE(regular == irregular);
  }
}

// The engine renders ahead of the bus in blocks while no row can start; a stop or a new start
// still takes effect after the 1 ms chunk under way, the one holding the last frame the kit's
// interrupt rendered.
TEST(SoundKitAudio, StopAndRestartTakeEffectAfterTheChunkUnderWay) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module({})));
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restart" : "stop");
    Rig rig(dir.path());
    const vpc::ns_t t0 = rig.start();
    Irq0Times::hook(*rig.m);
    const vpc::ns_t at = t0 + kRow / 2 + 300 * vpc::kNsPerUs;  // inside a block, between interrupts
    rig.run_until(at);
    vpc::ns_t last_irq = 0;
    for (vpc::ns_t t : Irq0Times::times)
      if (t <= at) last_irq = t;
    if (restart)
      vpc::sound_play_module(rig.module, 0);
    else
      ASSERT_EQ(vpc::sound_stop_module(rig.module), 0);
    rig.run_until(t0 + 2 * kRow);
    std::vector<std::int16_t> out;
    rig.m->audio.pull_until(rig.m->now(), out);

    // Frames are counted from the machine's start, 48 to a millisecond.
    const std::int64_t rendered = last_irq * 48 / vpc::kNsPerMs;
    const std::int64_t cut = ((rendered - 1) / 48 + 1) * 48;
    const std::int64_t first = t0 * 48 / vpc::kNsPerMs;
    const std::int64_t again = std::max<std::int64_t>(cut, (at + vpc::kNsPerMs - 1) / vpc::kNsPerMs * 48);
    auto frames = [&](std::int64_t from, std::int64_t to) {
      return std::vector<std::int16_t>(out.begin() + 2 * from, out.begin() + 2 * to);
    };
    EXPECT_GT(energy(frames(cut - 48, cut)), 0.0);  // the chunk under way plays to its end
    if (!restart) {
      EXPECT_EQ(energy(frames(cut, static_cast<std::int64_t>(out.size() / 2))), 0.0);
    } else {
      EXPECT_EQ(energy(frames(cut, again)), 0.0);
      // The music starts again from its first frame, exactly as the first time up to the cut.
      const std::int64_t n = cut - first;
      EXPECT_TRUE(frames(again, again + n) == frames(first, first + n));
    }
  }
}

TEST(SoundKitAudio, NoSoundKeepsTheTimingButSendsNothing) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module(fixture_syncs())));
  Rig rig(dir.path());
  ASSERT_EQ(vpc::sound_set_defaults(), 0);
  vpc::soundkit::Kit::of(*rig.m).config.sound = false;  // as the set-up screen leaves it
  ASSERT_EQ(vpc::sound_init(), 0);
  EXPECT_STREQ(vpc::sound_device.card_names[vpc::sound_device.card_type - 1], "No sound");
  ASSERT_EQ(vpc::sound_load_module("quendral.xm", 1, nullptr, &rig.module), 0);
  vpc::sound_play_module(rig.module, 0);
  std::vector<std::int16_t> out;
  rig.run_until(rig.m->now() + 20 * kRow);
  rig.m->audio.pull_until(rig.m->now(), out);
  EXPECT_EQ(energy(out), 0.0);
  EXPECT_EQ(vpc::play_info.position, 1u);
  EXPECT_EQ(vpc::play_info.row, 3u);
}

TEST(SoundKitAudio, DeviceRecordAndDefaultSetUp) {
  DataDir dir;
  Rig rig(dir.path());
  ASSERT_EQ(vpc::sound_set_defaults(), 0);
  EXPECT_EQ(vpc::sound_setup_screen(), 1);  // not asked: the rig's "setup" is "auto"
  EXPECT_EQ(rig.out, "Sound set-up: Virtual PC audio bus, 48000 Hz (taken without asking)\n");
  ASSERT_EQ(vpc::sound_init(), 0);
  EXPECT_STREQ(vpc::sound_device.card_names[vpc::sound_device.card_type - 1],
               "Virtual PC audio bus, 16-bit stereo");
  EXPECT_EQ(vpc::sound_device.card_type, 1);
  EXPECT_GT(std::string(vpc::sound_device.id_text).size(), 0u);
}

}  // namespace
}  // namespace soundkit_test
