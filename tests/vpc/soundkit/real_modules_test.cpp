// The kit's row timeline in virtual time against libopenmpt's own placement of the rows in the
// audio, over whole songs: real modules from Debian's bomberclone-data, and a generated one that
// changes speed and tempo, delays and loops rows. The kit renders its 1 ms chunks in longer
// blocks where no row can start; the timeline must be exactly that of 1 ms chunks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "tests/vpc/soundkit/fixture.h"

namespace soundkit_test {
namespace {

constexpr const char* kMusic = "/usr/share/games/bomberclone/music/";

struct Row {
  std::int64_t frame;  // at 48 kHz, counted from the music's start
  int order, row;
};

// Where libopenmpt itself starts each row, rendered 1 ms (48 frames) at a time: a row that
// shows after the read ending at frame e started in [e - 48, e).
std::vector<Row> reference_rows(const std::vector<std::uint8_t>& file) {
  std::ostringstream quiet;
  openmpt::module mod(file, quiet, {{"play.at_end", "stop"}});
  mod.set_repeat_count(0);
  std::vector<Row> rows;
  std::vector<float> buf(96);
  std::int64_t frames = 0;
  int last_order = -1, last_row = -1;
  for (;;) {
    const std::size_t n = mod.read_interleaved_stereo(48000, 48, buf.data());
    frames += static_cast<std::int64_t>(n);
    if (n < 48) break;
    if (mod.get_current_order() != last_order || mod.get_current_row() != last_row) {
      last_order = mod.get_current_order();
      last_row = mod.get_current_row();
      rows.push_back({frames, last_order, last_row});
    }
  }
  rows.push_back({frames, -1, -1});  // the end of the song
  return rows;
}

// Plays `file` through the kit to its end and compares every row start the kit hands over with
// the reference: same rows, each seen exactly at the end of the 1 ms chunk that starts it.
void expect_timeline_of_1ms_chunks(const std::vector<std::uint8_t>& file) {
  const std::vector<Row> want = reference_rows(file);
  DataDir dir;
  dir.write("quendral.xm", file);
  Rig rig(dir.path());
  const vpc::ns_t t0 = rig.start();
  std::vector<Row> got;
  vpc::soundkit::Kit& kit = vpc::soundkit::Kit::of(*rig.m);
  kit.sync.row_observer = [&](vpc::ns_t t, const vpc::soundkit::Position& p,
                              const std::vector<vpc::soundkit::SyncCell>*) {
    EXPECT_EQ((t - t0) % vpc::kNsPerMs, 0);
    got.push_back({(t - t0) / vpc::kNsPerMs * 48, p.order, p.row});
  };
  const vpc::ns_t end = t0 + (want.back().frame / 48 + 2) * vpc::kNsPerMs;
  // The engine reaches the end at most one block ahead of the sound.
  constexpr vpc::ns_t kBlock = vpc::soundkit::Output::kMaxBlock * vpc::soundkit::Output::kChunk;
  rig.run_until(end - kBlock - 8 * vpc::kNsPerMs);
  EXPECT_FALSE(kit.module(rig.module)->engine.ended());
  rig.run_until(end + 10 * vpc::kNsPerSecond);
  EXPECT_TRUE(kit.module(rig.module)->engine.ended());

  ASSERT_EQ(got.size() + 1, want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(got[i].order, want[i].order);
    ASSERT_EQ(got[i].row, want[i].row);
    ASSERT_EQ(got[i].frame, want[i].frame);
  }
}

TEST(SoundKitRealModules, RowTimelineMatchesTheEngineOverTheWholeSong) {
  int checked = 0;
  for (const char* name : {"cerror-bobmberclone.xm", "zb-tnt.xm"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(kMusic) + name, std::ios::binary);
    if (!in) continue;
    expect_timeline_of_1ms_chunks(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "bomberclone-data is not installed";
}

// Rows from 9.4 ms (speed 1 at tempo 255) to 2.3 s (speed 31 at tempo 32), speed and tempo
// changed in the row they apply to, pattern delays, a loop over two rows and a loop of one row
// on itself (a row start the position does not show), and a break into the next pattern.
xm::Module tempo_module() {
  xm::Module m;
  m.name = "tempo changes";
  m.channels = 2;
  m.orders = {0, 1, 0};
  m.instruments = fixture_module({}).instruments;  // the fixture's looped tone
  constexpr std::uint8_t kTempoOrSpeed = 0xF, kExtended = 0xE, kBreak = 0xD;
  struct Fx {
    int pattern, row, channel;
    std::uint8_t effect, param;
  };
  const Fx fx[] = {
      {0, 0, 1, kTempoOrSpeed, 3},      {0, 4, 1, kTempoOrSpeed, 0xFF},
      {0, 6, 0, kTempoOrSpeed, 1},      {0, 9, 1, kTempoOrSpeed, 0x20},
      {0, 10, 1, kTempoOrSpeed, 0x7D},  {0, 12, 0, kExtended, 0x60},
      {0, 13, 0, kExtended, 0x62},      {0, 14, 1, kExtended, 0xE3},
      {0, 16, 0, kExtended, 0x60},      {0, 16, 1, kExtended, 0x61},
      {0, 18, 0, kTempoOrSpeed, 0x1F},  {0, 18, 1, kTempoOrSpeed, 0x20},
      {0, 19, 0, kTempoOrSpeed, 2},     {0, 19, 1, kTempoOrSpeed, 0xF0},
      {0, 22, 0, kBreak, 0x04},         {1, 3, 1, kTempoOrSpeed, 4},
      {1, 8, 0, kExtended, 0xEF},       {1, 9, 1, kTempoOrSpeed, 0x40},
  };
  for (int p = 0; p < 2; ++p) {
    xm::Pattern pat(24, 2);
    for (int r = 0; r < 24; ++r) {
      xm::Cell& c = pat.at(r, r % 2);
      c.note = xm::note((r * 5 + p) % 12, 4);
      c.instrument = 1;
    }
    m.patterns.push_back(pat);
  }
  for (const Fx& f : fx) {
    xm::Cell& c = m.patterns[static_cast<std::size_t>(f.pattern)].at(f.row, f.channel);
    c.effect = f.effect;
    c.param = f.param;
  }
  return m;
}

TEST(SoundKitRowTimeline, SpeedTempoDelaysAndLoopsKeepEveryRowOnItsMillisecond) {
  expect_timeline_of_1ms_chunks(xm::serialise(tempo_module()));
}

}  // namespace
}  // namespace soundkit_test
