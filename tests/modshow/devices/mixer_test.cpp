// The software mixer: its tables, voices over runs and loops, mono and stereo chunks, and the
// chunk sizes of the two fill routines.
#include "modshow/player/mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "modshow/player/player.h"

namespace modshow {
namespace {

constexpr std::uint32_t kBase = 0x200000;  // module-buffer address of the test buffer

// A player whose module buffer holds `samples` (from address kBase) and a mixer on host buffers.
struct Rig {
  explicit Rig(std::uint32_t channels, std::uint32_t divisor = 0) {
    buf.assign(0x10000, 0);
    p.modbuf = buf;
    p.ps.modptr = kBase;
    p.ps.channels = channels;
    mix.attach(ring, voltab);
    mix.mktables(p, divisor != 0 ? divisor : channels);
    mix.start(0, false);
  }
  // Puts `data` at offset `off` of the buffer; returns its address.
  std::uint32_t put(std::uint32_t off, const std::vector<std::uint8_t>& data) {
    std::copy(data.begin(), data.end(), buf.begin() + off);
    return kBase + off;
  }
  // Starts a note on channel k: a run of `words` words at `addr`, looping `loopwords` words from
  // `loopaddr` (loopwords <= 1 with loopaddr == addr: no loop).
  void note(int k, std::uint32_t addr, std::uint16_t words, std::uint32_t loopaddr,
            std::uint16_t loopwords, std::uint16_t period, std::uint8_t volume) {
    chanrec& c = p.chan[k];
    c.sampstart = addr;
    c.samplen = words;
    c.loopstart = loopaddr;
    c.looplen = loopwords;
    c.outperiod = period;
    c.volume = volume;
    c.trigger = 1;
  }
  std::uint8_t vol(int v, int s) const { return voltab[v * 256 + static_cast<std::uint8_t>(s)]; }

  std::vector<std::uint8_t> buf;
  std::vector<std::uint8_t> ring = std::vector<std::uint8_t>(kRingBytes, 0x55);
  std::vector<std::uint8_t> voltab = std::vector<std::uint8_t>(kVoltabBytes, 0);
  Player p;
  Mixer mix;
};

// Steps are 1024 x (note rate 3546895 / p) / 21504 Hz, rounded; voltab rows for divisor 4.
TEST(MixerTables, StepsAndVolumes) {
  struct Step {
    std::uint32_t period, step;
  };
  for (const Step s : {Step{428, 395}, Step{108, 1564}, Step{907, 186}, Step{214, 789}})
    EXPECT_EQ(mixstep(s.period), s.step) << s.period;

  std::vector<std::uint8_t> t(kVoltabBytes);
  mkvoltab(t, 4);
  auto at = [&t](int v, int s) { return static_cast<std::int8_t>(t[v * 256 + static_cast<std::uint8_t>(s)]); };
  EXPECT_EQ(at(64, 127), 31);
  EXPECT_EQ(at(64, -128), -32);
  EXPECT_EQ(at(64, -3), 0) << "row 64 truncates toward zero";
  EXPECT_EQ(at(63, 127), 31);       // 4*63*127/4 = 8001 -> 31
  EXPECT_EQ(at(32, -1), -1) << "rows 0-63 keep the high byte: floor(-32/256)";
  EXPECT_EQ(at(0, 100), 0);
  EXPECT_EQ(at(0, -100), 0);
  // Four voices at full volume never leave a signed byte with divisor 4.
  EXPECT_GE(4 * at(64, -128), -128);
  EXPECT_LE(4 * at(64, 127), 127);
  for (int v = 0; v <= 64; ++v) {
    EXPECT_LE(at(v, 127), 127 / 4 + 1);
    EXPECT_GE(at(v, -128), -128 / 4 - 1);
  }
}

TEST(Mixer, OneShotSampleThenSilence) {
  Rig r(4);
  const std::uint32_t a = r.put(0x100, std::vector<std::uint8_t>(20, 0x40));
  // Period 214 steps 789/1024: 20 bytes last 26 output bytes; the rest is silencerun.
  r.note(0, a, 10, a, 1, 214, 64);
  r.mix.setvoices(r.p);
  EXPECT_EQ(r.mix.tickleft, 441u);
  EXPECT_EQ(r.p.chan[0].trigger, 0) << "setvoices clears the trigger";
  r.mix.fillblock(r.p);
  const std::uint8_t loud = static_cast<std::uint8_t>(0x80 + r.vol(64, 0x40));
  int played = 0;
  for (int i = 0; i < 256; ++i) {
    if (r.ring[i] == loud) ++played;
    else {
      EXPECT_EQ(r.ring[i], 0x80) << i;
    }
  }
  EXPECT_EQ(played, 26);
  EXPECT_EQ(r.mix.voice[0].sampptr, kSilenceRun);
}

TEST(Mixer, LoopContinuesWithTheFractionKept) {
  Rig r(2);
  // A ramp 0..63 whose last 16 bytes loop; step 1.5 bytes per output byte.
  std::vector<std::uint8_t> ramp(64);
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<std::uint8_t>(i);
  const std::uint32_t a = r.put(0x400, ramp);
  r.note(0, a, 32, a + 48, 8, 428, 64);
  r.mix.setvoices(r.p);
  r.mix.voice[0].step = 1536;
  r.mix.fillblock(r.p);
  // Output byte i reads index floor(1.5 i) in the run, wrapping by 64 then by the 16-byte loop.
  for (int i = 0; i < 200; ++i) {
    std::uint32_t idx = (3 * i) / 2;
    if (idx >= 64) idx = 48 + (idx - 64) % 16;
    ASSERT_EQ(r.ring[i], static_cast<std::uint8_t>(0x80 + r.vol(64, static_cast<int>(idx)))) << i;
  }
}

TEST(Mixer, VoicesPastEightAreSilentButUpdated) {
  Rig r(10, 8);
  const std::uint32_t a = r.put(0x100, std::vector<std::uint8_t>(64, 0x20));
  for (int k = 0; k < 10; ++k) r.note(k, a, 32, a, 32, 428, k < 8 ? 0 : 64);
  r.mix.setvoices(r.p);
  r.mix.fillblock(r.p);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(r.ring[i], 0x80) << "voices 0-7 at volume 0 only";
  EXPECT_EQ(r.mix.voice[9].volume, 64);
  EXPECT_EQ(r.mix.voice[9].sampptr, a);
}

TEST(Mixer, StereoSidesByPan) {
  Rig r(4, 2);
  r.mix.start(0, true);
  std::fill(r.ring.begin(), r.ring.end(), 0x33);  // stale bytes must all be overwritten
  const std::uint32_t lo = r.put(0x100, std::vector<std::uint8_t>(64, 0x10));
  const std::uint32_t hi = r.put(0x200, std::vector<std::uint8_t>(64, 0x30));
  r.note(0, lo, 32, lo, 32, 428, 64);  // pan 5: left
  r.note(1, hi, 32, hi, 32, 428, 64);  // pan 10: right
  r.note(2, hi, 32, hi, 32, 428, 64);  // right
  r.note(3, lo, 32, lo, 32, 428, 64);  // left
  r.mix.ticklen = 2 * mixticklen(125);
  r.mix.setvoices(r.p);
  EXPECT_EQ(r.mix.tickleft, 882u);
  r.mix.fillblock(r.p);
  EXPECT_EQ(r.mix.ringwrite, 256u);
  const std::uint8_t left = static_cast<std::uint8_t>(0x80 + 2 * r.vol(64, 0x10));
  const std::uint8_t right = static_cast<std::uint8_t>(0x80 + 2 * r.vol(64, 0x30));
  for (int i = 0; i < 256; i += 2) {
    ASSERT_EQ(r.ring[i], left) << i;
    ASSERT_EQ(r.ring[i + 1], right) << i;
  }
  EXPECT_EQ(r.ring[256], 0x33);
}

// What one tick's update takes from a channel: the step only when a period is given (periods
// past the table's ends take the step by the same rule, up to the largest step), the side from the pan, the volume every tick.
TEST(Mixer, VoiceUpdateFromTheChannel) {
  Rig r(4);
  const std::uint32_t a = r.put(0x100, std::vector<std::uint8_t>(64, 0x20));
  r.note(0, a, 32, a, 32, 428, 40);
  r.mix.setvoices(r.p);
  EXPECT_EQ(r.mix.voice[0].step, mixstep(428));
  EXPECT_EQ(r.mix.voice[0].volume, 40);
  struct Case {
    std::uint16_t outperiod;
    std::uint8_t pan;
    std::uint32_t step, side;
  };
  const Case cases[] = {
      {0, 5, mixstep(428), 0},        // no period this tick: the step stays
      {214, 7, mixstep(214), 0},
      {907, 8, mixstep(907), 1},
      {108, 15, mixstep(108), 1},
      {50, 0, 3378, 0},               // below the table: the same rule, 1024 x 3546895/50/21504
      {1, 3, 0xFFFF, 0},              // the fastest step there is
      {1000, 9, 169, 1},              // above the table: the same rule
      {0x1F00, 10, 21, 1},            // a slide's borrow into the high bits: a very low note
  };
  for (const Case& c : cases) {
    r.p.chan[0].outperiod = c.outperiod;
    r.p.chan[0].pan = c.pan;
    r.p.chan[0].volume = 17;
    r.mix.setvoices(r.p);
    EXPECT_EQ(r.mix.voice[0].step, c.step) << c.outperiod;
    EXPECT_EQ(r.mix.voice[0].side, c.side) << int{c.pan};
    EXPECT_EQ(r.mix.voice[0].volume, 17);
    EXPECT_EQ(r.mix.voice[0].sampptr, a) << "no trigger: the voice keeps its run";
  }
}

TEST(Mixer, FillChunkSizes) {
  struct Case {
    const char* what;
    bool sb;
    std::uint32_t ringwrite, tickleft;
    std::vector<std::uint32_t> chunks;  // ringwrite steps of successive calls
  };
  const Case cases[] = {
      {"block from 300, long tick", false, 300, 1000, {212, 256, 256, 256, 20}},
      {"block from 300, short tick", false, 300, 50, {50}},
      {"sb tick of 441", true, 0, 441, {251, 190}},
      {"sb chunk ending on the middle", true, 4096 - 251, 251, {251}},
      {"sb chunk across the end", true, 8100, 251, {251}},
  };
  for (const Case& c : cases) {
    Rig r(4);
    r.mix.ringwrite = c.ringwrite;
    r.mix.tickleft = c.tickleft;
    std::uint32_t at = c.ringwrite;
    for (std::uint32_t n : c.chunks) {
      if (c.sb) r.mix.fillsb(r.p);
      else r.mix.fillblock(r.p);
      at = (at + n) % kRingBytes;
      EXPECT_EQ(r.mix.ringwrite, at) << c.what;
    }
    EXPECT_EQ(r.mix.tickleft, 0u) << c.what;
    const std::uint32_t before = r.mix.ringwrite;
    r.mix.fillblock(r.p);
    r.mix.fillsb(r.p);
    EXPECT_EQ(r.mix.ringwrite, before) << c.what << ": an empty tick mixes nothing";
  }
  // The chunk across the end of the ring wrapped: bytes 8100..8191 and 0..158 were mixed.
  Rig r(4);
  r.mix.ringwrite = 8100;
  r.mix.tickleft = 251;
  r.ring.assign(kRingBytes, 0x11);
  r.mix.fillsb(r.p);
  EXPECT_EQ(r.ring[8191], 0x80);
  EXPECT_EQ(r.ring[158], 0x80);
  EXPECT_EQ(r.ring[159], 0x11);
  EXPECT_EQ(r.ring[8099], 0x11);
}

// Sample bytes are changed through plain stores in the module buffer, but only from the first
// sample on: the headers, orders and patterns before it and anything past the buffer are not
// sample bytes (they read 0 and are not written).
TEST(Mixer, PokeAndPeekOnlyTheSampleBytes) {
  Rig r(4);
  r.p.sampleaddr = kBase + 0x100;
  r.buf[0xFF] = 0x11;
  r.buf[0x100] = 0x22;
  r.buf[0xFFFF] = 0x33;
  struct Case {
    std::uint32_t addr;
    std::uint8_t before, after;  // the byte read before and after a store of 5Ah
  };
  const Case cases[] = {
      {kBase + 0xFF, 0x00, 0x00},    // a pattern byte
      {kBase + 0x100, 0x22, 0x5A},   // the first sample byte
      {kBase + 0xFFFF, 0x33, 0x5A},  // the last byte of the buffer
      {kBase + 0x10000, 0x00, 0x00}, // just past it
      {0, 0x00, 0x00},               // no sample
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bufpeek(nullptr, r.p, c.addr), c.before) << std::hex << c.addr;
    bufpoke(nullptr, r.p, c.addr, 0x5A);
    EXPECT_EQ(bufpeek(nullptr, r.p, c.addr), c.after) << std::hex << c.addr;
  }
  EXPECT_EQ(r.buf[0xFF], 0x11) << "the pattern byte is unchanged";
}

TEST(Mixer, BadAddressesPlaySilence) {
  Rig r(4);
  // A sample starting 8 bytes before the end of the buffer, running 64 bytes: the part past the
  // end is silent; a sample with no address (0) and one outside the buffer are silent.
  const std::uint32_t tail = r.put(0x10000 - 8, std::vector<std::uint8_t>(8, 0x40));
  r.note(0, tail, 32, tail, 1, 428, 64);
  r.note(1, 0, 32, 0, 1, 428, 64);
  r.note(2, kBase + 0x20000, 32, kBase + 0x20000, 16, 428, 64);
  // A zero-length loop away from the start (the loader never makes one): silence after the run.
  const std::uint32_t a = r.put(0x100, std::vector<std::uint8_t>(16, 0x40));
  r.note(3, a, 8, a + 4, 0, 428, 64);
  r.mix.setvoices(r.p);
  for (int i = 0; i < 2; ++i) r.mix.fillblock(r.p);
  EXPECT_EQ(r.mix.voice[3].sampptr, kSilenceRun);
  const std::uint8_t loud = static_cast<std::uint8_t>(0x80 + r.vol(64, 0x40));
  EXPECT_EQ(r.ring[0], static_cast<std::uint8_t>(loud + r.vol(64, 0x40)));
  EXPECT_EQ(r.ring[300], 0x80);
}

}  // namespace
}  // namespace modshow
