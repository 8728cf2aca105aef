// Sync commands and the position record against the fixture's row timeline.
#include <gtest/gtest.h>

#include "tests/vpc/soundkit/fixture.h"

namespace soundkit_test {
namespace {

struct Call {
  vpc::ns_t time;
  std::uint32_t value, position, row;
  bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;

void on_sync(std::uint32_t value, std::uint32_t position, std::uint32_t row) {
  g_calls.push_back({vpc::Machine::current().now(), value, position, row});
}

TEST(SoundKitSync, CallbacksAtRowStartsInChannelOrderOncePerRow) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module(fixture_syncs())));
  Rig rig(dir.path());
  g_calls.clear();
  const vpc::ns_t t0 = rig.start();
  ASSERT_EQ(vpc::sound_set_sync_callback(vpc::play_handle, &on_sync), 0);
  Irq0Times::hook(*rig.m);
  rig.run_until(t0 + 60 * kRow);

  // A row starting at t0 + n rows is seen at the end of the 1 ms chunk that starts it, and
  // handed to the program by the kit's first timer interrupt from then on.
  auto at = [&](int n) { return Irq0Times::first_from(t0 + n * kRow + vpc::kNsPerMs); };
  const std::vector<Call> want = {
      {at(2), 0x10, 0, 2},  {at(2), 0x11, 0, 2},  {at(5), 0x01, 0, 5},
      {at(16), 0x62, 1, 0}, {at(31), 0x00, 1, 15},
      // order 2 plays pattern 0 again
      {at(34), 0x10, 2, 2}, {at(34), 0x11, 2, 2}, {at(37), 0x01, 2, 5},
  };
  EXPECT_EQ(g_calls, want);

  // One "sync" event per command: value in hex, order position, row.
  std::vector<std::string> syncs;
  for (const std::string& line : rig.m->log.lines())
    if (line.find("\tsync\t") != std::string::npos) syncs.push_back(line);
  ASSERT_EQ(syncs.size(), want.size());
  EXPECT_EQ(syncs[0].substr(syncs[0].find('\t')), "\tsync\t10\t0\t2");
  EXPECT_EQ(syncs[3].substr(syncs[3].find('\t')), "\tsync\t62\t1\t0");
  EXPECT_EQ(syncs[4].substr(syncs[4].find('\t')), "\tsync\t0\t1\t15");
}

TEST(SoundKitSync, PlayInfoFollowsEveryRow) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module(fixture_syncs())));
  Rig rig(dir.path());
  const vpc::ns_t t0 = rig.start();
  vpc::PlayInfo* info = nullptr;
  ASSERT_EQ(vpc::sound_get_play_info(vpc::play_handle, &info), 0);
  ASSERT_EQ(info, &vpc::play_info);
  Irq0Times::hook(*rig.m);

  // Sample the record every 0.25 ms (at t the kit's interrupt due at t has run) and keep its
  // changes.
  constexpr vpc::ns_t kStep = 250 * vpc::kNsPerUs;
  struct Change {
    vpc::ns_t time;
    std::uint32_t position, pattern, row;
  };
  std::vector<Change> changes;
  vpc::PlayInfo last{};
  last.row = 999;  // so that the first sample counts as a change
  for (vpc::ns_t t = t0; t < t0 + 50 * kRow; t += kStep) {
    rig.run_until(t);
    if (info->row != last.row || info->position != last.position) {
      changes.push_back({t, info->position, info->pattern, info->row});
      last = *info;
    }
  }
  // Before the first row is seen the record already says order 0, row 0; then 3 orders of 16
  // rows, and nothing after the music has ended.
  ASSERT_EQ(changes.size(), 48u);
  EXPECT_EQ(changes[0].time, t0);
  const std::uint32_t patterns[] = {0, 1, 0};
  for (int n = 0; n < 48; ++n) {
    SCOPED_TRACE(n);
    if (n > 0) {
      // The first sample at or after the interrupt that hands the row over.
      const vpc::ns_t handed = Irq0Times::first_from(t0 + n * kRow + vpc::kNsPerMs);
      EXPECT_EQ(changes[n].time, t0 + (handed - t0 + kStep - 1) / kStep * kStep);
    }
    EXPECT_EQ(changes[n].position, static_cast<std::uint32_t>(n / 16));
    EXPECT_EQ(changes[n].pattern, patterns[n / 16]);
    EXPECT_EQ(changes[n].row, static_cast<std::uint32_t>(n % 16));
  }
  EXPECT_EQ(info->sync_value, 0x01u);  // the last command played: order 2, row 5
}

TEST(SoundKitSync, NoCallbackBeforeRegistrationOrAfterStop) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module(fixture_syncs())));
  Rig rig(dir.path());
  g_calls.clear();
  const vpc::ns_t t0 = rig.start();
  rig.run_until(t0 + 3 * kRow);  // row 2's two commands pass unregistered
  ASSERT_EQ(vpc::sound_set_sync_callback(vpc::play_handle, &on_sync), 0);
  rig.run_until(t0 + 10 * kRow);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].value, 0x01u);
  EXPECT_EQ(vpc::play_info.sync_value, 0x01u);
  EXPECT_EQ(vpc::sound_stop_module(rig.module), 0);
  rig.run_until(t0 + 40 * kRow);
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(vpc::play_info.row, 9u);  // the record stays where the music stopped
  EXPECT_EQ(vpc::sound_free_module(rig.module), 0);
  EXPECT_EQ(vpc::sound_close(), 0);
}

TEST(SoundKitSync, WrongHandlesAreRefused) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module({})));
  Rig rig(dir.path());
  rig.start();
  vpc::PlayInfo* info = nullptr;
  EXPECT_EQ(vpc::sound_get_play_info(vpc::play_handle + 1, &info), vpc::kSoundBadHandle);
  EXPECT_EQ(vpc::sound_get_play_info(vpc::play_handle, nullptr), vpc::kSoundBadArgument);
  EXPECT_EQ(vpc::sound_set_sync_callback(0, &on_sync), vpc::kSoundBadHandle);
  EXPECT_EQ(vpc::sound_free_module(rig.module + 7), vpc::kSoundBadHandle);
  EXPECT_EQ(vpc::sound_free_module(rig.module), 0);
  EXPECT_EQ(vpc::sound_free_module(rig.module), vpc::kSoundBadHandle);  // freed already
}

}  // namespace
}  // namespace soundkit_test
