// A loop that only polls the play record skips ahead to the next event, and sees what plain
// polling sees, at the same times.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/vpc/soundkit/fixture.h"
#include "vpc/pc.h"

namespace {

using namespace soundkit_test;

std::uint32_t g_frames = 0;
bool g_raised = false;
// The program's frame routine: a count and a DAC write, whose port cost shifts the polls'
// phase against the kit's millisecond grid.
void on_frame() {
  ++g_frames;
  vpc::outp(0x3C8, 0);
}
// Its sync routine raises a flag that the program's loop serves.
void on_sync(std::uint32_t, std::uint32_t, std::uint32_t) { g_raised = true; }

struct Seen {
  vpc::ns_t time;
  std::uint32_t position, row, sync, frames;
  bool operator==(const Seen&) const = default;
};

struct PollRun {
  std::vector<Seen> changes;  // every change of what the program reads, with its time
  std::vector<vpc::ns_t> served;
  std::uint64_t calls = 0;
  std::vector<std::string> log;
};

// Two sections as the show runs them: the first polls until order 1, the second polls and
// serves the flag its sync routine raised (the command at order 1, row 0 raises it just as the
// first ends, so the second's first poll comes back to back with the first's last) until
// order 1, row 4. `plain` reads the record after charging a call's cost without the kit (what
// polling is without skipping ahead).
PollRun poll(const fs::path& dir, bool plain, bool frame_timer) {
  Rig rig(dir);
  g_frames = 0;
  g_raised = false;
  vpc::Regs r;
  r.set_ax(0x0013);
  vpc::int86(0x10, r);
  rig.start();
  EXPECT_EQ(vpc::sound_set_sync_callback(vpc::play_handle, &on_sync), 0);
  if (frame_timer) {
    std::uint32_t period = 0;
    EXPECT_EQ(vpc::sound_measure_refresh(&period), 0);
    EXPECT_EQ(vpc::sound_start_frame_timer(period, &on_frame, nullptr, nullptr), 0);
  }
  rig.m->spend(3333);  // off the kit's whole microseconds
  PollRun run;
  Seen last{-1, 99, 99, 99, 0};
  vpc::PlayInfo* info = &vpc::play_info;
  const auto read = [&] {
    if (plain) {
      rig.m->spend(rig.m->costs.soundkit_call);
    } else {
      EXPECT_EQ(vpc::sound_get_play_info(vpc::play_handle, &info), 0);
    }
    ++run.calls;
    const Seen now{vpc::now(), info->position, info->row, info->sync_value, g_frames};
    if (now.position != last.position || now.row != last.row || now.sync != last.sync ||
        now.frames != last.frames) {
      run.changes.push_back(now);
      last = now;
    }
  };
  do {
    read();
  } while (info->position < 1);
  do {
    read();
    if (g_raised) {
      g_raised = false;
      run.served.push_back(vpc::now());
      vpc::outp(0x3C8, 0);
    }
  } while (!(info->position == 1 && info->row == 4));
  run.log = rig.m->log.lines();
  return run;
}

TEST(SoundKitPoll, SkippingAheadSeesWhatPollingSees) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module(fixture_syncs())));
  for (bool frame_timer : {false, true}) {
    SCOPED_TRACE(frame_timer ? "with the frame timer" : "music only");
    const PollRun plain = poll(dir.path(), true, frame_timer);
    const PollRun skipping = poll(dir.path(), false, frame_timer);
    EXPECT_EQ(skipping.changes, plain.changes);
    EXPECT_EQ(skipping.served, plain.served);
    EXPECT_EQ(skipping.log, plain.log);
    EXPECT_FALSE(plain.served.empty());
    ASSERT_GT(plain.changes.size(), 20u);  // rows, sync values and frames all changed
    // Skipping ahead takes about one call per event (the kit's 1 ms tick, the frame timer,
    // the BIOS tick it passes on) and two more after each change of the record.
    const double seconds = static_cast<double>(plain.changes.back().time) / vpc::kNsPerSecond;
    EXPECT_GT(plain.calls, 150'000u);
    EXPECT_LT(static_cast<double>(skipping.calls), seconds * (frame_timer ? 3000 : 1500));
  }
}

TEST(SoundKitPoll, ACallBetweenPollsStopsTheSkip) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module(fixture_syncs())));
  Rig rig(dir.path());
  rig.start();
  vpc::PlayInfo* info = nullptr;
  ASSERT_EQ(vpc::sound_get_play_info(vpc::play_handle, &info), 0);
  // Any other platform call in between: each poll then costs exactly one call.
  for (int i = 0; i < 50; ++i) {
    vpc::outp(0x80, 0);
    const vpc::ns_t before = vpc::now();
    ASSERT_EQ(vpc::sound_get_play_info(vpc::play_handle, &info), 0);
    EXPECT_EQ(vpc::now() - before, rig.m->costs.soundkit_call);
  }
  // A refused call is no poll either.
  EXPECT_EQ(vpc::sound_get_play_info(vpc::play_handle + 1, &info), vpc::kSoundBadHandle);
  const vpc::ns_t before = vpc::now();
  ASSERT_EQ(vpc::sound_get_play_info(vpc::play_handle, &info), 0);
  EXPECT_EQ(vpc::now() - before, rig.m->costs.soundkit_call);
}

}  // namespace
