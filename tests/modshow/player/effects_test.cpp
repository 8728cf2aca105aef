// Per-tick traces of small modules, one group of effects at a time.
#include <gtest/gtest.h>

#include "modshow/player/tables.h"
#include "tests/modshow/player/modfixture.h"

using modfixture::Mod;
using modfixture::Playing;
using modfixture::Tick;
using namespace modshow;

namespace {

using PosRow = std::pair<int, int>;

// The (position, row) of every tick 0 in n ticks after the lead-in; held rows show again.
std::vector<PosRow> rowsread(Playing& r, int n) {
  std::vector<PosRow> out;
  for (const Tick& t : r.play(n)) {
    if (t.tick == 0) out.emplace_back(t.pos, t.row);
  }
  return out;
}

std::vector<int> column(const std::vector<Tick>& ts, std::vector<int> Tick::*f, int ch = 0) {
  std::vector<int> out;
  for (const Tick& t : ts) out.push_back((t.*f)[ch]);
  return out;
}

Mod fourpatterns() {
  Mod m;
  m.orders = {0, 1, 2, 3};
  m.patterncount = 4;
  return m;
}

}  // namespace

TEST(Timeline, FirstRowOnSixthTickAndSpeedChange) {
  Mod m;
  m.fx(0, 0, 0, 0xF, 0x03);
  Playing r(m);
  const auto t = r.play(12);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i].tick, i + 1);
  EXPECT_EQ(t[5].tick, 0);
  EXPECT_EQ(t[5].speed, 3);
  const std::vector<int> ticks = {1, 2, 0, 1, 2, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[6 + i].tick, ticks[i]);
  EXPECT_EQ(t[8].row, 1);
  EXPECT_EQ(t[11].row, 2);
}

// Which (position, row) follows a row that holds the given effects.
TEST(Timeline, BreakAndJumpOrder) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 3>> fx;  // channel, effect, parameter on row 0 of pattern 0
    PosRow next;
  } cases[] = {
      {"B then D: the break row wins", {{0, 0xB, 2}, {1, 0xD, 0x05}}, {2, 5}},
      {"D then B: B sets the row to 0", {{0, 0xD, 0x05}, {1, 0xB, 2}}, {2, 0}},
      {"D70 starts the next pattern at row 0", {{0, 0xD, 0x70}}, {1, 0}},
      {"D63 is row 63", {{0, 0xD, 0x63}}, {1, 63}},
      {"D64 is past the pattern: row 0", {{0, 0xD, 0x64}}, {1, 0}},
      {"B past the song length restarts at 0", {{0, 0xB, 5}}, {0, 0}},
      {"B to the same position", {{2, 0xB, 0}}, {0, 0}},
      {"B7F+80 wraps the position", {{0, 0xB, 0x82}}, {2, 0}},
      {"two breaks: the later channel's row", {{0, 0xD, 0x10}, {3, 0xD, 0x20}}, {1, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m = fourpatterns();
    for (const auto& f : c.fx) m.fx(0, 0, f[0], f[1], f[2]);
    Playing r(m);
    r.leadin();
    const auto rows = rowsread(r, 12);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], PosRow(0, 0));
    EXPECT_EQ(rows[1], c.next);
  }
}

TEST(Timeline, SongEndWrapsToPositionZeroNotRestartByte) {
  Mod m = fourpatterns();
  m.orders = {0, 1};
  std::vector<std::uint8_t> f = m.bytes();
  f[951] = 1;  // restart position: not used
  Playing r(f);
  r.leadin();
  const auto rows = rowsread(r, 6 * 129);
  EXPECT_EQ(rows[63], PosRow(0, 63));
  EXPECT_EQ(rows[64], PosRow(1, 0));
  EXPECT_EQ(rows[127], PosRow(1, 63));
  EXPECT_EQ(rows[128], PosRow(0, 0));
}

TEST(Timeline, PatternLoop) {
  Mod m;
  m.fx(0, 1, 0, 0xE, 0x60).fx(0, 3, 0, 0xE, 0x62);
  Playing r(m);
  r.leadin();
  const auto rows = rowsread(r, 6 * 11);
  const std::vector<int> expect = {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4};
  ASSERT_EQ(rows.size(), expect.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].second, expect[i]) << i;
}

// A held row runs its tick-0 effects again, ignores a new delay and does not step the script
// again; the row is played y + 1 times in all.
TEST(Timeline, PatternDelayHoldsRowWithTickZeroEffects) {
  Mod m;
  m.note(0, 0, 0, 428, 1, 0xE, 0xA4).fx(0, 0, 1, 0xE, 0xE2).fx(0, 0, 2, 0x8, 0x01);
  Playing r(m);
  r.leadin();
  const auto t = r.play(6 * 4);
  std::vector<PosRow> rows;
  std::vector<int> vols;
  for (const Tick& x : t) {
    if (x.tick == 0) {
      rows.emplace_back(x.pos, x.row);
      vols.push_back(x.volume[0]);
    }
  }
  EXPECT_EQ(rows, (std::vector<PosRow>{{0, 0}, {0, 0}, {0, 0}, {0, 1}}));
  EXPECT_EQ(vols, (std::vector<int>{52, 56, 60, 60}));
  EXPECT_EQ(r.syncs, std::vector<int>{1});
}

// With a break on a delayed row the jump is made on the row's first tick, and the advance after
// the held repetition moves one row further: the break row itself is not played.
TEST(Timeline, PatternDelayWithBreakSkipsTheBreakRow) {
  Mod m = fourpatterns();
  m.fx(0, 0, 0, 0xE, 0xE1).fx(0, 0, 1, 0xD, 0x00);
  Playing r(m);
  r.leadin();
  EXPECT_EQ(rowsread(r, 18), (std::vector<PosRow>{{0, 0}, {0, 0}, {1, 1}}));
}

TEST(Slides, SlideUpBorrowsFromHighBits) {
  Mod m;
  m.note(0, 0, 0, 120, 1, 0x1, 0xFF).fx(0, 1, 0, 0, 0);
  Playing r(m);
  r.leadin();
  const auto t = r.play(7);
  EXPECT_EQ(t[0].period[0], 120);
  EXPECT_EQ(t[1].period[0], 0xFF79);  // low 12 bits 3961: no clamp at 113
  EXPECT_EQ(t[2].period[0], 0xFE7A);
  // outperiod takes the low 12 bits and reaches the device as it is.
  EXPECT_EQ(t[1].outperiod[0], 3961);
  EXPECT_EQ(t[2].outperiod[0], 0xE7A);
  // A row without effect copies the period with its high bits.
  EXPECT_EQ(t[6].period[0], 0xFE7A - 3 * 0xFF);
  EXPECT_EQ(t[6].outperiod[0], 0xFE7A - 3 * 0xFF);
}

TEST(Slides, PeriodTraces) {
  struct Case {
    const char* what;
    int note, sample_finetune, fx, param;
    std::vector<int> outperiod;  // ticks 0..5 of the row
  } cases[] = {
      {"slide up", 428, 0, 0x1, 0x03, {428, 425, 422, 419, 416, 413}},
      {"slide up stops at 113", 120, 0, 0x1, 0x04, {120, 116, 113, 113, 113, 113}},
      {"slide down stops at 856", 808, 0, 0x2, 0x10, {808, 824, 840, 856, 856, 856}},
      {"fine slide up on tick 0 only", 428, 0, 0xE, 0x1F, {413, 413, 413, 413, 413, 413}},
      {"fine slide down", 428, 0, 0xE, 0x25, {433, 433, 433, 433, 433, 433}},
      {"arpeggio", 428, 0, 0x0, 0x47, {428, 339, 285, 428, 339, 285}},
      // From the highest notes the arpeggio counts on into the next finetune row.
      {"arpeggio into the next row", 120, 0, 0x0, 0x37, {120, 802, 637, 120, 802, 637}},
      {"arpeggio past the table's end", 113, 15, 0x0, 0xFF, {114, 114, 114, 114, 114, 114}},
      {"vibrato", 428, 0, 0x4, 0x4F, {428, 428, 439, 449, 455, 457}},
      {"vibrato negative half", 428, 0, 0x4, 0x8F, {428, 428, 449, 457, 449, 428}},
      {"vibrato past the table's end", 856, 8, 0x4, 0x4F, {907, 907, 918, 928, 934, 936}},
      {"note below the table plays the highest", 100, 0, 0x0, 0x00, {113, 113, 113, 113, 113, 113}},
      {"finetune -8 row", 428, 8, 0x0, 0x00, {453, 453, 453, 453, 453, 453}},
      {"E5y sets the finetune for the note", 428, 0, 0xE, 0x57, {407, 407, 407, 407, 407, 407}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.samples[0].finetune = static_cast<std::uint8_t>(c.sample_finetune);
    m.note(0, 0, 0, c.note, 1, c.fx, c.param);
    Playing r(m);
    r.leadin();
    EXPECT_EQ(column(r.play(6), &Tick::outperiod), c.outperiod);
  }
}

TEST(Slides, VibratoKeepsPositionAcrossRowsAndWaveforms) {
  Mod m;
  m.note(0, 0, 0, 428, 1, 0x4, 0x8F).fx(0, 1, 0, 0x4, 0x00);
  m.note(0, 2, 0, 428, 1, 0xE, 0x42).note(0, 3, 0, 428, 1, 0x4, 0x1F);
  Playing r(m);
  r.leadin();
  const auto t = r.play(24);
  EXPECT_EQ(t[7].outperiod[0], 428 - 21);  // second row: position 160, the negative half
  EXPECT_EQ(t[19].outperiod[0], 428 + 29);  // square wave: full depth 255 * 15 >> 7
}

TEST(TonePortamento, SlidesToTargetWithoutStartingTheNote) {
  Mod m;
  m.note(0, 0, 0, 428, 1, 0, 0).note(0, 1, 0, 214, 0, 0x3, 0x40);
  Playing r(m);
  r.leadin();
  const auto t = r.play(12);
  EXPECT_EQ(column(t, &Tick::outperiod),
            (std::vector<int>{428, 428, 428, 428, 428, 428, 428, 364, 300, 236, 214, 214}));
  EXPECT_EQ(t[0].trigger[0], 1);
  EXPECT_EQ(t[6].trigger[0], 0);
  EXPECT_EQ(r.p.chan[0].portaspeed, 0x40);
  EXPECT_EQ(r.p.chan[0].cmd & 0xFF, 0);  // the speed was taken out of the command
}

TEST(TonePortamento, GlissandoAndNegativeFinetuneTarget) {
  Mod m;
  m.note(0, 0, 0, 428, 1, 0xE, 0x31).note(0, 1, 0, 214, 0, 0x3, 0x10);
  Playing r(m);
  r.leadin();
  const auto t = r.play(12);
  const std::vector<int> out = column(t, &Tick::outperiod);
  EXPECT_EQ(std::vector<int>(out.begin() + 7, out.end()),
            (std::vector<int>{404, 381, 360, 360, 339}));
  EXPECT_EQ(t[11].period[0], 348);

  Mod n;
  n.samples[0].finetune = 8;
  n.note(0, 0, 0, 428, 1, 0, 0).note(0, 1, 0, 214, 0, 0x5, 0x00);
  Playing q(n);
  q.leadin();
  q.play(7);
  EXPECT_EQ(q.p.chan[0].wantperiod, 226);  // one entry below 214's place in row 8
}

TEST(Volume, Traces) {
  struct Case {
    const char* what;
    int fx, param;
    std::vector<int> volume;
  } cases[] = {
      {"slide up", 0xA, 0x20, {48, 50, 52, 54, 56, 58}},
      {"slide down", 0xA, 0x0F, {48, 33, 18, 3, 0, 0}},
      {"set above 64", 0xC, 0x50, {64, 64, 64, 64, 64, 64}},
      {"fine up", 0xE, 0xA9, {57, 57, 57, 57, 57, 57}},
      {"fine down", 0xE, 0xB9, {39, 39, 39, 39, 39, 39}},
      {"cut at tick 2", 0xE, 0xC2, {48, 48, 0, 0, 0, 0}},
      {"cut at tick 0", 0xE, 0xC0, {0, 0, 0, 0, 0, 0}},
      {"tremolo accumulates", 0x7, 0x42, {48, 48, 51, 56, 63, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.note(0, 0, 0, 428, 1, c.fx, c.param);
    Playing r(m);
    r.leadin();
    EXPECT_EQ(column(r.play(6), &Tick::volume), c.volume);
  }
}

TEST(Volume, SampleOnlyRowResetsVolumeWithoutStarting) {
  Mod m;
  m.note(0, 0, 0, 428, 1, 0xC, 0x10).note(0, 1, 0, 0, 1, 0, 0);
  Playing r(m);
  r.leadin();
  const auto t = r.play(7);
  EXPECT_EQ(t[0].volume[0], 16);
  EXPECT_EQ(t[6].volume[0], 48);
  EXPECT_EQ(t[6].trigger[0], 0);
  EXPECT_EQ(t[6].outperiod[0], 428);
}

TEST(Triggers, RetriggerAndNoteDelay) {
  struct Case {
    const char* what;
    int note, fx, param;
    std::vector<int> trigger, outperiod;
  } cases[] = {
      {"retrigger with a note", 428, 0xE, 0x92, {1, 0, 1, 0, 1, 0}, {428, 428, 428, 428, 428, 428}},
      {"retrigger without a note", 0, 0xE, 0x93, {1, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"note delay", 428, 0xE, 0xD3, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 428, 428, 428}},
      {"note delay past the row", 428, 0xE, 0xD7, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.note(0, 0, 0, c.note, 1, c.fx, c.param);
    Playing r(m);
    r.leadin();
    const auto t = r.play(6);
    EXPECT_EQ(column(t, &Tick::trigger), c.trigger);
    EXPECT_EQ(column(t, &Tick::outperiod), c.outperiod);
  }
}

TEST(SpeedTempo, TempoAndRestart) {
  Mod m = fourpatterns();
  m.fx(0, 0, 0, 0xF, 0x96).fx(0, 0, 1, 0xF, 0x04);
  m.fx(1, 2, 3, 0xF, 0x00);
  Playing r(m);
  r.leadin();
  Tick t = r.step();
  EXPECT_EQ(t.tempo, 0x96);
  EXPECT_EQ(t.speed, 4);
  EXPECT_EQ(r.tempocalls, 1);
  // To position 1 row 2, then F00: position 0 row 0 next, speed 6 and tempo 125 at once.
  r.play(4 * 64 - 1 + 4 * 2);
  t = r.step();
  EXPECT_EQ(PosRow(t.pos, t.row), PosRow(1, 2));
  EXPECT_EQ(t.speed, 6);
  EXPECT_EQ(t.tempo, 125);
  EXPECT_EQ(r.tempocalls, 2);
  EXPECT_EQ(r.p.ps.songpos, 0);
  EXPECT_EQ(r.p.ps.rowpos, 0u);
  r.play(5);
  t = r.step();
  EXPECT_EQ(PosRow(t.pos, t.row), PosRow(0, 0));
  EXPECT_EQ(t.tempo, 0x96);
}

TEST(Sync, EffectEightStepsInChannelOrder) {
  Mod m;
  m.note(0, 0, 0, 428, 1, 0x8, 0x01).fx(0, 0, 1, 0x8, 0xFF).fx(0, 0, 3, 0x8, 0x05);
  m.fx(0, 1, 2, 0x8, 0x80);
  Playing r(m);
  r.leadin();
  const auto t = r.play(12);
  EXPECT_EQ(r.syncs, (std::vector<int>{1, -1, 5, -128}));
  EXPECT_EQ(t[0].trigger[0], 1);  // the note on a sync row starts
}

TEST(SampleOffset, MovesStartAndShortensSample) {
  Mod m;
  m.samples[0] = {1024, 0, 64, 0, 1};
  m.note(0, 0, 0, 428, 1, 0x9, 0x04).note(0, 1, 0, 428, 1, 0x9, 0x00).note(0, 2, 0, 428, 1, 0x9, 0x08);
  Playing r(m);
  r.leadin();
  const std::uint32_t s = r.p.sampletab[0];
  r.step();
  EXPECT_EQ(r.p.chan[0].sampstart, s + 1024);
  EXPECT_EQ(r.p.chan[0].loopstart, s + 1024);  // a sample without loop moves its loop too
  EXPECT_EQ(r.p.chan[0].samplen, 512);
  r.play(5);
  r.step();  // 900 repeats the last offset
  EXPECT_EQ(r.p.chan[0].sampstart, s + 1024);
  r.play(5);
  r.step();  // 908: 1024 words, not below the length
  EXPECT_EQ(r.p.chan[0].sampstart, s);
  EXPECT_EQ(r.p.chan[0].samplen, 1);
}

// On a looped sample the offset moves the start only; on a row without a note it moves the
// playing channel's start and length without starting anything.
TEST(SampleOffset, LoopedSampleAndRowWithoutNote) {
  Mod m;
  m.samples[0] = {1024, 0, 64, 256, 512};  // looped from word 256: 768 words are played
  m.note(0, 0, 0, 428, 1, 0x9, 0x02).note(0, 1, 0, 0, 0, 0x9, 0x01);
  Playing r(m);
  r.leadin();
  const std::uint32_t s = r.p.sampletab[0];
  const std::vector<Tick> row0 = r.play(6);
  EXPECT_EQ(row0[0].trigger[0], 1);
  EXPECT_EQ(r.p.chan[0].sampstart, s + 512);
  EXPECT_EQ(r.p.chan[0].samplen, 768 - 256);
  EXPECT_EQ(r.p.chan[0].loopstart, s + 512) << "the loop stays where the sample has it";
  EXPECT_EQ(r.p.chan[0].looplen, 512);
  const std::vector<Tick> row1 = r.play(1);  // 901 without a note
  EXPECT_EQ(row1[0].trigger[0], 0) << "nothing starts";
  EXPECT_EQ(r.p.chan[0].sampstart, s + 512 + 256);
  EXPECT_EQ(r.p.chan[0].samplen, 768 - 256 - 128);
  EXPECT_EQ(r.p.chan[0].loopstart, s + 512);
}

TEST(InvertLoop, InvertsLoopBytesInPlaceAndWraps) {
  Mod m;
  m.samples[0] = {64, 0, 64, 0, 4};  // loop over the first 8 bytes
  m.note(0, 0, 0, 428, 1, 0xE, 0xFF);
  Playing r(m);
  r.leadin();
  const std::size_t off = r.p.sampletab[0] - Playing::kModptr;
  r.play(6);
  // Bytes 1..6 inverted, one per tick (speed 15 sets bit 7 at every step).
  const std::vector<std::uint8_t> expect = {0, 0xFF, 0xFF, 0xFF, 0xFB, 0xFA, 0xF9, 7, 8};
  EXPECT_EQ(std::vector<std::uint8_t>(r.buf.begin() + off, r.buf.begin() + off + 9), expect);
  r.play(3);  // 7, then back to 0 and 1
  EXPECT_EQ(r.buf[off + 7], 0xF8);
  EXPECT_EQ(r.buf[off + 0], 0xFF);
  EXPECT_EQ(r.buf[off + 1], 0x00);
  EXPECT_EQ(r.buf[off + 8], 8);
}

// The invert-loop accumulator steps on every tick, whatever the speed: EFy inverts one byte
// each time funktab[y] carries the accumulator past 7Fh.
TEST(InvertLoop, RateByParameterAtSeveralSpeeds) {
  struct Case {
    int y, speed, ticks, inverted;
  } cases[] = {
      {0xF, 6, 12, 12}, {0xF, 3, 12, 12}, {0xE, 6, 12, 6},  // 128 a tick; 64: every second
      {0x8, 6, 16, 2},   {0x8, 12, 16, 2},                  // 16 a tick: every eighth
      {0x1, 6, 60, 2},   {0x1, 2, 60, 2},                   // 5 a tick: every 26th
  };
  for (const Case& c : cases) {
    Mod m;
    m.samples[0] = {64, 0, 64, 0, 32};  // loop over all 64 bytes
    m.fx(0, 0, 1, 0xF, c.speed);
    m.note(0, 0, 0, 428, 1, 0xE, 0xF0 | c.y);
    Playing r(m);
    r.leadin();
    const std::size_t off = r.p.sampletab[0] - Playing::kModptr;
    const std::vector<std::uint8_t> before = r.buf;
    r.play(c.ticks);
    int changed = 0;
    for (std::size_t i = 0; i < 64; ++i) changed += r.buf[off + i] != before[off + i];
    EXPECT_EQ(changed, c.inverted) << "EF" << c.y << " at speed " << c.speed;
  }
}

TEST(InvertLoop, ChannelWithoutSampleChangesNothing) {
  Mod m;
  m.fx(0, 0, 1, 0xE, 0xFF);
  Playing r(m);
  const std::vector<std::uint8_t> before = r.buf;
  r.play(40);
  EXPECT_EQ(r.buf, before);
}
