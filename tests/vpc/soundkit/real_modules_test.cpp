// Real modules from Debian's bomberclone-data: the kit's row timeline in virtual time against
// libopenmpt's own placement of the rows in the audio, over the whole song.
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

// Where libopenmpt itself starts each row: rendered 8 frames at a time, a row that shows after
// the chunk ending at frame e started in [e - 8, e).
std::vector<Row> reference_rows(const std::vector<std::uint8_t>& file) {
  std::ostringstream quiet;
  openmpt::module mod(file, quiet, {{"play.at_end", "stop"}});
  mod.set_repeat_count(0);
  std::vector<Row> rows;
  std::vector<float> buf(16);
  std::int64_t frames = 0;
  int last_order = -1, last_row = -1;
  for (;;) {
    const std::size_t n = mod.read_interleaved_stereo(48000, 8, buf.data());
    frames += static_cast<std::int64_t>(n);
    if (n < 8) break;
    if (mod.get_current_order() != last_order || mod.get_current_row() != last_row) {
      last_order = mod.get_current_order();
      last_row = mod.get_current_row();
      rows.push_back({frames, last_order, last_row});
    }
  }
  rows.push_back({frames, -1, -1});  // the end of the song
  return rows;
}

TEST(SoundKitRealModules, RowTimelineMatchesTheEngineOverTheWholeSong) {
  int checked = 0;
  for (const char* name : {"cerror-bobmberclone.xm", "zb-tnt.xm"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(kMusic) + name, std::ios::binary);
    if (!in) continue;
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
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
    rig.run_until(end - 2 * vpc::kNsPerMs);
    EXPECT_FALSE(kit.module(rig.module)->engine.ended());
    rig.run_until(end + 10 * vpc::kNsPerSecond);
    EXPECT_TRUE(kit.module(rig.module)->engine.ended());

    ASSERT_EQ(got.size() + 1, want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(got[i].order, want[i].order);
      ASSERT_EQ(got[i].row, want[i].row);
      // The kit sees the row at the end of the 1 ms chunk that starts it: [g - 48, g) and
      // libopenmpt's [w - 8, w) overlap, with no drift from the first row to the last.
      EXPECT_LT(got[i].frame - 48, want[i].frame);
      EXPECT_LT(want[i].frame - 8, got[i].frame);
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "bomberclone-data is not installed";
}

}  // namespace
}  // namespace soundkit_test
