// The module layouts, the checks of bad modules, the sample placement and the device choice.
#include <gtest/gtest.h>

#include <cmath>

#include "modshow/player/startplay.h"
#include "modshow/player/tables.h"
#include "vpc/core/memory.h"
#include "tests/modshow/player/modfixture.h"

using modfixture::Mod;
using modfixture::Playing;
using namespace modshow;

// The four bytes at offset 1080 pick the layout. Each known signature gives 31 samples, with the
// order table at 952 and the patterns at 1084. Any other four bytes, "12CN" included, fall back to
// 15 samples, with the order table at 472 (470 plus the length and restart bytes) and the patterns
// at 600 (472 plus 128 order entries).
TEST(ModLayout, SignaturesChooseChannelsAndLayout) {
  struct Case {
    std::string sig;
    std::uint32_t channels, samples, ordoffset, patoffset;
  } cases[] = {
      {"M.K.", 4, 31, 952, 1084}, {"M!K!", 4, 31, 952, 1084}, {"FLT4", 4, 31, 952, 1084},
      {"2CHN", 2, 31, 952, 1084}, {"6CHN", 6, 31, 952, 1084}, {"8CHN", 8, 31, 952, 1084},
      {"OCTA", 8, 31, 952, 1084}, {"10CH", 10, 31, 952, 1084}, {"32CH", 32, 31, 952, 1084},
      {"----", 4, 15, 472, 600},  {"XYZW", 4, 15, 472, 600},  {"12CN", 4, 15, 472, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sig);
    // The zeroed file holds the headers plus one 32-channel pattern (32 channels × 4 bytes × 64
    // rows = 32 × 256), so even the widest layout finds its pattern data.
    std::vector<std::uint8_t> f(1084 + 32 * 256, 0);
    std::memcpy(f.data() + 1080, c.sig.data(), 4);
    const modlayout lay = readlayout(f);
    EXPECT_EQ(lay.channels, c.channels);
    EXPECT_EQ(lay.samplecount, c.samples);
    EXPECT_EQ(lay.ordoffset, c.ordoffset);
    EXPECT_EQ(lay.patoffset, c.patoffset);
  }
}

TEST(ModLayout, EightChannelsRowAndPatternSize) {
  Mod m;
  m.sig = "8CHN";
  m.channels = 8;
  m.note(0, 0, 7, 428, 1, 0, 0);
  Playing r(m);
  ASSERT_EQ(r.fault, kModOk);
  EXPECT_EQ(r.p.ps.channels, 8u);
  // The row size is 8 channels × 4 bytes = 32, and a pattern is 64 rows × 32 = 2048 bytes.
  EXPECT_EQ(r.p.ps.rowsize, 32u);
  EXPECT_EQ(r.p.ps.patsize, 2048u);
  r.leadin();
  // After the lead-in, the first step is row 0, tick 0, where channel 7's note sets its output
  // period.
  EXPECT_EQ(r.step().outperiod[7], 428);
}

TEST(ModLayout, OldLayoutPlaysFourChannelsWithPans) {
  Mod m;
  m.sig = "";
  m.note(0, 0, 3, 428, 15, 0, 0);
  // Index 14 is sample 15, the last one the old layout holds; the note on channel 3 uses it, so
  // its volume 30 must reach the channel.
  m.samples[14] = {10, 0, 30, 0, 1};
  Playing r(m);
  ASSERT_EQ(r.fault, kModOk);
  EXPECT_EQ(r.p.ps.samplecount, 15u);
  EXPECT_EQ(r.p.ps.patoffset, 600u);
  const int pans[] = {5, 10, 10, 5};
  // The four channels get pans 5, 10, 10, 5 in turn; the old layout has no signature that could
  // change this.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.p.chan[k].pan, pans[k]);
  r.leadin();
  EXPECT_EQ(r.step().volume[3], 30);
  EXPECT_EQ(r.p.sampletab[15], 0u);  // slots the layout lacks stay 0
}

TEST(ModLayout, HighestPatternOnlyInLastOrderEntryPlacesSamples) {
  Mod m;
  m.patterncount = 6;
  std::vector<std::uint8_t> f = m.bytes();
  // The pattern count is the highest entry in all 128 order slots plus one, so entry 5 gives 6
  // patterns and samples start at 1084 + 6 × 1024.
  f[952 + 127] = 5;  // beyond the song length, still counted
  // Read as signed, 0x85 is below zero and never raises the count; taken as 133 it would name
  // patterns past the end of the file.
  f[952 + 100] = 0x85;  // 128 or more counts as negative
  Playing r(f);
  ASSERT_EQ(r.fault, kModOk);
  EXPECT_EQ(r.p.patterns, 6);
  EXPECT_EQ(r.p.sampletab[0], Playing::kModptr + 1084 + 6 * 1024);
}

TEST(ModLayout, SamplesFollowEachOtherWithFirstFourBytesZeroed) {
  Mod m;
  m.samples[0] = {4, 0, 64, 0, 1};
  // Sample 0 takes 4 words (8 bytes), sample 1 none and sample 2 takes 6 bytes. Sample 2 therefore
  // starts where sample 1 does, 8 bytes in, and each empty sample after it starts at 14.
  m.samples[1] = {0, 0, 64, 0, 1};  // length 0: no bytes
  m.samples[2] = {3, 0, 64, 0, 1};
  Playing r(m);
  ASSERT_EQ(r.fault, kModOk);
  const std::uint32_t a = Playing::kModptr + 1084 + 1024;
  EXPECT_EQ(r.p.sampletab[0], a);
  EXPECT_EQ(r.p.sampletab[1], a + 8);
  EXPECT_EQ(r.p.sampletab[2], a + 8);
  EXPECT_EQ(r.p.sampletab[30], a + 14);
  const std::size_t off = a - Playing::kModptr;
  // Sample 1's first four bytes, then its other four, then sample 3 zeroed over them.
  const std::vector<std::uint8_t> expect = {0, 0, 0, 0, 4, 5, 6, 7, 0, 0, 0, 0, 0x24, 0x25};
  // The fixture fills sample n with bytes n × 16 + i. Zeroing four bytes at sample 2's address
  // (empty sample 1's slot) and again for sample 2 itself leaves only 0x24 and 0x25 of its data.
  EXPECT_EQ(std::vector<std::uint8_t>(r.buf.begin() + off, r.buf.begin() + off + 14), expect);
  // The last (empty) sample's zeroed bytes lie in the spare bytes behind the file.
  EXPECT_EQ(r.buf[off + 14], 0);
  // Playing fills the spare bytes behind the file with 0xEE; only four bytes at offset 14 are
  // zeroed, so byte 18 keeps the fill.
  EXPECT_EQ(r.buf[off + 18], 0xEE);
}

// Every bad module is refused before any device operation, and out-of-range sample header values
// are clamped in the buffer so that the player reads them safely.
TEST(ModLoader, BadModulesAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(std::vector<std::uint8_t>&);
    modfault fault;
  } cases[] = {
      // Cut before its signature, the file reads as the old layout; the sample volumes (64)
      // there are order entries that name patterns the file does not hold.
      {"cut before the signature", [](auto& f) { f.resize(1000); }, kModPatternsShort},
      {"old layout shorter than its headers", [](auto& f) { f.resize(599); }, kModTooShort},
      {"played order entry 128", [](auto& f) { f[950] = 2; f[953] = 0x80; }, kModOrderEntry},
      {"played order entry 255", [](auto& f) { f[952] = 0xFF; }, kModOrderEntry},
      {"song length 0 still plays position 0", [](auto& f) { f[950] = 0; f[952] = 0x80; },
       kModOrderEntry},
      {"song length 200 plays all 128 positions", [](auto& f) { f[950] = 200; f[952 + 127] = 0x80; },
       kModOrderEntry},
      {"pattern count past the end", [](auto& f) { f[952 + 50] = 3; }, kModPatternsShort},
      {"patterns cut short", [](auto& f) { f.resize(1084 + 1000); }, kModPatternsShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    // With no sample data, the intact file is exactly 1084 + 1024 bytes, so the cut to 1084 + 1000
    // truncates the pattern itself.
    m.samples[0].words = 0;
    std::vector<std::uint8_t> f = m.bytes();
    c.spoil(f);
    Playing r(f);
    EXPECT_EQ(r.fault, c.fault);
    // A refused module leaves carddev at kNoCard, showing the checks run before device detection.
    EXPECT_EQ(r.p.carddev, kNoCard) << "no device touched";
  }
}

// A song length of 0 plays position 0 for ever; one above 128 plays all 128 positions and then
// position 0 again.
TEST(ModLoader, SongLengthOutsideTheOrderTablePlays) {
  struct Case {
    int songlen;
    std::vector<std::pair<int, int>> rows;  // (position, row) of the rows read at 63, 64, 65
  } cases[] = {
      {0, {{0, 63}, {0, 0}, {0, 1}}},
      {200, {{0, 63}, {1, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.songlen);
    Mod m;
    m.orders.assign(128, 0);
    std::vector<std::uint8_t> f = m.bytes();
    f[950] = static_cast<std::uint8_t>(c.songlen);
    Playing r(f);
    ASSERT_EQ(r.fault, kModOk);
    r.leadin();
    std::vector<std::pair<int, int>> rows;
    // At speed 6, 6 × 66 ticks are 66 rows, and tick 0 marks the first tick of each. The tail from
    // index 63 is the last row of the first pass and the two rows after it.
    for (const auto& t : r.play(6 * 66)) {
      if (t.tick == 0) rows.emplace_back(t.pos, t.row);
    }
    const std::vector<std::pair<int, int>> tail(rows.begin() + 63, rows.end());
    EXPECT_EQ(tail, c.rows);
  }
  // Past position 127 the song goes on at position 0.
  Mod m;
  m.orders.assign(128, 0);
  std::vector<std::uint8_t> f = m.bytes();
  f[950] = 255;
  Playing r(f);
  ASSERT_EQ(r.fault, kModOk);
  // The song starts at its last order slot; after 64 rows of six ticks, the next step shows where
  // the position wraps.
  r.p.ps.songpos = 127;
  r.leadin();
  r.play(6 * 64);
  const auto t = r.step();
  EXPECT_EQ(std::make_pair(t.pos, t.row), std::make_pair(0, 0));
}

TEST(ModLoader, SampleHeadersAreClamped) {
  struct Case {
    const char* what;
    modfixture::Sample in;
    int datawords;  // words of data present in the file (-1: all)
    std::uint16_t words, loopstart, looplen;
    std::uint8_t finetune, volume;
  } cases[] = {
      {"in range", {100, 7, 64, 10, 20}, -1, 100, 10, 20, 7, 64},
      {"finetune above 15", {100, 0x1F, 40, 0, 1}, -1, 100, 0, 1, 15, 40},
      {"volume above 64", {100, 0, 200, 0, 1}, -1, 100, 0, 1, 0, 64},
      {"loop past the end", {100, 0, 64, 90, 20}, -1, 100, 90, 10, 0, 64},
      {"loop starting past the end", {100, 0, 64, 120, 20}, -1, 100, 0, 1, 0, 64},
      {"zero-length loop", {100, 0, 64, 50, 0}, -1, 100, 0, 1, 0, 64},
      {"loop from 0 longer than the sample", {100, 0, 64, 0, 300}, -1, 100, 0, 100, 0, 64},
      {"data cut short", {100, 0, 64, 40, 50}, 60, 60, 40, 20, 0, 64},
      {"no data at all", {100, 0, 64, 40, 50}, 0, 0, 0, 1, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.samples[0] = c.in;
    std::vector<std::uint8_t> f = m.bytes();
    // This keeps the headers, the single pattern and datawords × 2 bytes of sample data. The
    // loader limits the length to what is present and trims the loop to fit (40 + 50 becomes 40 +
    // 20 for 60 words).
    if (c.datawords >= 0) f.resize(1084 + 1024 + 2 * c.datawords);
    Playing r(f);
    ASSERT_EQ(r.fault, kModOk);
    // The first sample header starts at byte 20. Its length, finetune, volume, loop start and loop
    // length lie at 22, 24, 25, 26 and 28 of its 30 bytes, and the test reads them back from the
    // loader's buffer.
    const std::uint8_t* h = r.buf.data() + 20;
    EXPECT_EQ(be16(h + 22), c.words);
    EXPECT_EQ(h[24], c.finetune);
    EXPECT_EQ(h[25], c.volume);
    EXPECT_EQ(be16(h + 26), c.loopstart);
    EXPECT_EQ(be16(h + 28), c.looplen);
  }
}

TEST(ModLoader, SampleNumberAboveCountKeepsChannelSample) {
  Mod m;
  m.sig = "";
  m.note(0, 0, 0, 428, 1, 0, 0);
  m.note(0, 1, 0, 0, 0x20, 0, 0);   // sample 32: not in any layout
  m.note(0, 2, 0, 0, 16, 0, 0);     // sample 16: not in the 15-sample layout
  m.note(0, 3, 0, 0, 0xFF, 0, 0);
  Playing r(m);
  ASSERT_EQ(r.fault, kModOk);
  r.leadin();
  const auto t = r.play(4 * 6);
  // Sample 1's volume from the fixture is 48. It stays 48 over all four rows, so sample numbers
  // 32, 16 (absent from the 15-sample layout) and 255 leave the channel's sample unchanged.
  for (const auto& x : t) EXPECT_EQ(x.volume[0], 48);
  EXPECT_EQ(r.p.chan[0].sampstart, r.p.sampletab[0]);
}

TEST(DmaRing, MovesToNextBoundaryOnlyWhenItWouldCross) {
  // A start address is kept when the whole ring fits before the next 64 KB boundary. Otherwise it
  // moves up to that boundary, so 0x2E000 stays put while 0x2E001 and 0x2FFFF both become 0x30000.
  EXPECT_EQ(placering(0x12340), 0x12340u);
  EXPECT_EQ(placering(0x2E000), 0x2E000u);
  EXPECT_EQ(placering(0x2E001), 0x30000u);
  EXPECT_EQ(placering(0x2FFFF), 0x30000u);
  for (std::uint32_t b : {0x1E000u, 0x1E001u, 0x1FFF0u, 0x91230u}) {
    const std::uint32_t r = placering(b);
    // The ring's first and last bytes share one 64 KB page.
    EXPECT_EQ(r >> 16, (r + kDmaRingSize - 1) >> 16) << std::hex << b;
    // The moved ring still ends inside the conversion block that starts at b, so the block must
    // leave room for the shift.
    EXPECT_LE(r + kDmaRingSize, b + kConvBlockSize) << std::hex << b;
  }
}

namespace {
// Devices whose environment or probe operations report found, recorded in call order.
struct Detect {
  std::vector<std::string> calls;
  std::array<bool, 5> env{}, probe{};
  // The probe functions are plain function pointers that cannot capture, so they reach the current
  // test's record through this static.
  static Detect* self;
};
Detect* Detect::self = nullptr;
template <int D>
bool env(void*, Player& p) {
  // Each call records its device number and the carddev it saw. The test uses this to check that
  // detectcard sets carddev to the device before asking it.
  Detect::self->calls.push_back("env" + std::to_string(D) + "@" + std::to_string(p.carddev));
  return Detect::self->env[D];
}
template <int D>
bool probe(void*, Player& p) {
  Detect::self->calls.push_back("probe" + std::to_string(D) + "@" + std::to_string(p.carddev));
  return Detect::self->probe[D];
}
}  // namespace

// All four environment checks run before any probe, and the first one that reports found stops the
// search. With only probe 3 true, that is 4 environment calls plus 3 probes, 7 calls in all. When
// nothing is found, carddev stays 0 and detectcard returns false after 8 calls.
TEST(DetectCard, EnvironmentPassBeatsProbes) {
  struct Case {
    std::array<bool, 5> env, probe;
    std::uint32_t dev;
    std::size_t calls;
  } cases[] = {
      {{0, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, 4, 4},  // a DAC setting beats a card only a probe finds
      {{0, 0, 1, 0, 1}, {0, 0, 0, 0, 1}, 2, 2},
      {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 1}, 3, 7},
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, 4, 8},  // the speaker as the last resort
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 8},
  };
  for (const Case& c : cases) {
    Detect d;
    Detect::self = &d;
    d.env = c.env;
    d.probe = c.probe;
    Player p;
    p.cardops[1].cardenv = env<1>;
    p.cardops[2].cardenv = env<2>;
    p.cardops[3].cardenv = env<3>;
    p.cardops[4].cardenv = env<4>;
    p.cardops[1].cardprobe = probe<1>;
    p.cardops[2].cardprobe = probe<2>;
    p.cardops[3].cardprobe = probe<3>;
    p.cardops[4].cardprobe = probe<4>;
    EXPECT_EQ(p.detectcard(), c.dev != 0);
    EXPECT_EQ(p.carddev, c.dev);
    EXPECT_EQ(d.calls.size(), c.calls);
    for (std::size_t i = 0; i < d.calls.size(); ++i) {
      // Calls i = 0..3 are environment checks for devices 1..4, and calls 4..7 are the probes in
      // the same order.
      const int dev = 1 + static_cast<int>(i % 4);
      EXPECT_EQ(d.calls[i], (i < 4 ? "env" : "probe") + std::to_string(dev) + "@" +
                                std::to_string(dev));
    }
  }
}

// Every entry against an independent computation: ProTracker's periods are 856 x 2^(-i/12)
// for note i of the three octaves, times 2^(-f/96) for finetune f (-8..7), rounded by hand in
// the original: each lies within 1.5 of the exact value; row 0 is the well-known list.
TEST(Tables, PeriodTableByItsRule) {
  const std::array<int, 36> row0 = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  for (int i = 0; i < kPeriodsPerRow; ++i) EXPECT_EQ(periodat(0, i), row0[i]) << i;
  for (int row = 0; row < kPeriodRows; ++row) {
    // Rows 0..7 hold finetunes 0..7 and rows 8..15 hold -8..-1, so row 8 holds the longest
    // periods.
    const int finetune = row < 8 ? row : row - 16;
    for (int i = 0; i < kPeriodsPerRow; ++i) {
      const double exact = 856.0 * std::pow(2.0, -i / 12.0 - finetune / 96.0);
      EXPECT_NEAR(periodat(row, i), exact, 1.5) << "finetune " << finetune << ", note " << i;
    }
  }
}

TEST(Tables, PeriodTableEnds) {
  EXPECT_EQ(periodtab[0], 856);
  EXPECT_EQ(periodtab[35], 113);
  EXPECT_EQ(*std::min_element(periodtab.begin(), periodtab.end()), kMinPeriod);
  EXPECT_EQ(*std::max_element(periodtab.begin(), periodtab.end()), kMaxPeriod);
  EXPECT_EQ(periodat(7, 35), 108);
  EXPECT_EQ(periodat(8, 0), 907);
  // Indexing is flat (row × 36 + i), so note 36 of row 0 is note 0 of row 1.
  EXPECT_EQ(periodat(0, 36), periodat(1, 0));
  // Here 15 × 36 + 50 = 590, which lies past the last of the 576 entries, so the result is clamped
  // to the last entry.
  EXPECT_EQ(periodat(15, 50), periodtab.back());  // clamped at the end
  for (int row = 0; row < kPeriodRows; ++row) {
    // Within each row, periods fall strictly as the note rises.
    for (int i = 1; i < kPeriodsPerRow; ++i) EXPECT_LT(periodat(row, i), periodat(row, i - 1));
  }
}

namespace {
struct FakeHost : PlayHost {
  std::vector<std::uint8_t> buf;
  std::uint32_t filelen = 0;
  // This block starts 0x1800 below 0x30000, too close for the ring to fit before that boundary, so
  // the ring moves up to 0x30000.
  std::uint32_t convbase = 0x2E800;
  std::vector<std::uint32_t> getmems;
  std::span<std::uint8_t> loadmodule(std::uint32_t& addr, std::uint32_t& len) override {
    addr = 0x200000;
    len = filelen;
    return buf;
  }
  std::uint32_t convalloc() override { return convbase; }
  std::uint32_t getmem(std::uint32_t size) override {
    getmems.push_back(size);
    return 0x300000;
  }
};
}  // namespace

TEST(StartPlay, StartsTheDeviceOnlyForAPlayableModule) {
  for (bool good : {true, false}) {
    SCOPED_TRACE(good ? "playable" : "refused");
    FakeHost host;
    Mod m;
    host.buf = m.bytes();
    if (!good) host.buf[952] = 0x80;
    host.filelen = static_cast<std::uint32_t>(host.buf.size());
    // As in Playing, the spare bytes lie beyond the file length that loadmodule reports.
    host.buf.resize(host.buf.size() + kModSpare);
    Player p;
    int started = 0;
    p.cardops[kDac].cardenv = [](void*, Player&) { return true; };
    p.cardops[kDac].ctx = &started;
    p.cardops[kDac].cardstart = [](void* ctx, Player&) { ++*static_cast<int*>(ctx); };
    // Start adds 1 and close adds 10, so a count of 11 means one start followed by one close.
    p.cardops[kDac].cardclose = [](void* ctx, Player&) { *static_cast<int*>(ctx) += 10; };
    playbuffers bufs;
    EXPECT_EQ(startplay(p, host, bufs), good);
    EXPECT_EQ(bufs.dmaring, 0x30000u);
    // The volume table is allocated even for a refused module, and the ring address is set too, so
    // both happen before the module is checked.
    EXPECT_EQ(host.getmems, std::vector<std::uint32_t>{kVoltabSize});
    // The damaged module, with order entry 0x80, never starts the device.
    EXPECT_EQ(started, good ? 1 : 0);
    if (good) {
      EXPECT_EQ(p.ps.modptr, 0x200000u);
      EXPECT_EQ(p.ps.isrdata, vpc::Memory::kDataSelector);
      stopplay(p);
      EXPECT_EQ(started, 11);
    }
  }
}
