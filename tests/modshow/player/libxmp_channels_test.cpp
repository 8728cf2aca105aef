// Each channel's period and volume on every tick, the player against libxmp in ProTracker mode:
// on small fixtures for the effects that change them, and over the Debian game modules of the
// timeline test.
//
// Where the two part ways by design, the comparison names the cause from the channel's current
// and previous rows and its state (the table kDifferences below), stops comparing that value of
// that channel until the two must agree again, and goes on. A divergence that no cause explains
// fails the test with its place, both values and the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "tests/modshow/player/libxmp_lockstep.h"

using modfixture::Lockstep;
using modfixture::Mod;

namespace {

enum Value { kPeriod, kVolume };
constexpr const char* kValueName[] = {"period", "volume"};

// When a value that diverged by design is compared again.
enum class Until {
  next_tick,
  next_row,
  other_effect,  // a new row with another effect (vibrato 4 and 6 count as one)
  next_note,     // a new row that starts a note (not a portamento target)
  volume_set,    // a new row with a sample number or Cxx
};

// What the comparison keeps of a channel besides the player's record.
struct Channel {
  int note = 0, sample = 0, effect = 0, param = 0;  // the row being played
  int prev_effect = 0, prev_param = 0;             // the row before it
  bool started = false;  // a note has been started on the channel
  bool tremolo = false;  // a tremolo step has run since the volume was last set
  std::optional<Until> out[2];  // values not compared until then
  int out_effect[2] = {0, 0};   // the effect of the row they diverged on
};

// One channel on one tick, for the causes to look at.
struct Now {
  const modshow::chanrec& ch;
  const Channel& c;
  int tick;
  bool newrow;  // the tick read a new row
  bool held;    // the tick started a held row again (pattern delay)
};

bool vibrato(int effect) { return effect == 0x4 || effect == 0x6; }
bool arpeggio(int effect, int param) { return effect == 0x0 && param != 0; }
// Row-start effects that leave the period the channel played last (ProTracker writes no period
// for them on the row's first tick).
bool keeps_period(int effect) { return effect == 0x8 || effect == 0x9 || effect >= 0xB; }
bool off_table(const modshow::chanrec& ch) {
  const int i = modshow::periodindex(ch.finetune, ch.period);
  return i < 0 || modshow::periodat(ch.finetune, i) != ch.period;
}

// Effects whose per-tick step changes the period or the volume.
bool slides_period(int effect, int param) {
  return arpeggio(effect, param) || (effect >= 0x1 && effect <= 0x6);
}
bool slides_volume(int effect) {
  return effect == 0x5 || effect == 0x6 || effect == 0x7 || effect == 0xA;
}
bool past_row_end(const modshow::chanrec& ch, int param) {
  const int i = modshow::periodindex(ch.finetune, ch.period);
  return i >= 0 && i + std::max(param >> 4, param & 0x0F) >= modshow::kPeriodsPerRow;
}

struct Difference {
  const char* name;
  Value value;
  Until until;
  bool (*applies)(const Now&);
};

// The differences by design, each a test over the channel's rows and state. The first that
// applies names a divergence.
const Difference kDifferences[] = {
    // libxmp reports period and volume 0 for a channel that has played nothing; the player's
    // portamento and vibrato move its period from 0, and a sample number sets its volume
    // (silently: no sample is playing).
    {"no note started yet", kPeriod, Until::next_note, [](const Now& n) { return !n.c.started; }},
    {"no note started yet", kVolume, Until::next_note, [](const Now& n) { return !n.c.started; }},
    // The player's ramp starts at 0 on position 0 (ProTracker's); libxmp's starts at its peak.
    {"ramp waveform phase", kPeriod, Until::other_effect,
     [](const Now& n) { return vibrato(n.c.effect) && (n.ch.wavectrl & 3) == 1; }},
    {"ramp waveform phase", kVolume, Until::volume_set,
     [](const Now& n) { return n.c.effect == 0x7 && (n.ch.wavectrl >> 4 & 3) == 1; }},
    // The player's tremolo changes accumulate in the channel's volume from tick to tick; libxmp
    // modulates around a volume that stays, until the volume is set again.
    {"tremolo accumulates in the volume", kVolume, Until::volume_set,
     [](const Now& n) { return n.c.tremolo; }},
    // 400 on a new note with the vibrato position kept (E44): the player goes on with the last
    // speed and depth from the kept position; libxmp plays the note without vibrato.
    {"vibrato kept over a new note", kPeriod, Until::other_effect, [](const Now& n) {
       return n.c.note != 0 && vibrato(n.c.effect) && (n.ch.wavectrl & 4) != 0;
     }},
    // After an arpeggio or vibrato, a row without a note whose effect acts on the row's first
    // tick only (Cxx, Bxx, Dxx, Exy, Fxx, 8xx, 9xx) keeps the last period played on that tick, as
    // ProTracker does; libxmp goes back to the channel's period.
    {"row-start effect keeps the last period", kPeriod, Until::next_tick, [](const Now& n) {
       return n.newrow && n.c.note == 0 && keeps_period(n.c.effect) &&
              (arpeggio(n.c.prev_effect, n.c.prev_param) || vibrato(n.c.prev_effect));
     }},
    // An arpeggio that counts past the last note of the channel's finetune row: the player goes
    // on into the table's next rows, as ProTracker does; libxmp stays in the row.
    {"arpeggio past the end of the table's row", kPeriod, Until::next_row,
     [](const Now& n) { return arpeggio(n.c.effect, n.c.param) && past_row_end(n.ch, n.c.param); }},
    // An arpeggio on a period between the table's notes (after a slide): the player counts the
    // semitones from the first table note at or above the pitch, as ProTracker does; libxmp from
    // the period itself.
    {"arpeggio from a period off the table", kPeriod, Until::next_row,
     [](const Now& n) { return arpeggio(n.c.effect, n.c.param) && off_table(n.ch); }},
    // Vibrato past the top of the table: libxmp holds the period at 113, the player (and
    // ProTracker) go below it.
    {"vibrato above the highest note", kPeriod, Until::next_tick,
     [](const Now& n) { return vibrato(n.c.effect) && n.ch.outperiod < 113; }},
    // 1FF: the player's slide up works on all 16 bits and wraps; libxmp stops at period 113.
    {"slide up wraps past the highest note", kPeriod, Until::next_note,
     [](const Now& n) { return (n.ch.period & 0xF000) != 0; }},
    // A delayed note (EDx) with a sample number: the player sets the sample's volume on the row's
    // first tick, libxmp when the note starts.
    {"sample volume before a delayed note", kVolume, Until::next_row, [](const Now& n) {
       return n.c.effect == 0xE && n.c.param >> 4 == 0xD && n.c.sample != 0 &&
              n.tick < (n.c.param & 0x0F);
     }},
    // Pattern delay: on the first tick of each repeat of the row the player runs the row's
    // per-tick effects again, as ProTracker does; libxmp does not.
    {"held row runs its effects on its first tick", kPeriod, Until::next_note,
     [](const Now& n) { return n.held && slides_period(n.c.effect, n.c.param); }},
    {"held row runs its effects on its first tick", kVolume, Until::volume_set,
     [](const Now& n) { return n.held && slides_volume(n.c.effect); }},
};

struct Result {
  std::string refused;
  long ticks = 0;
  long channel_ticks = 0;
  long compared = 0;  // channel-ticks on which both values were compared
  long matching = 0;  // of those, the ones on which both agreed
  std::map<std::string, int> causes;  // divergences by design, by cause
  std::string first;                  // "pos/row/tick cause" of the first divergence
  std::vector<std::string> unexplained;
};

bool resync(Until u, const Channel& c, int effect_then, bool newrow) {
  const auto kind = [](int e) { return e == 0x6 ? 0x4 : e; };
  switch (u) {
    case Until::next_tick: return true;
    case Until::next_row: return newrow;
    case Until::other_effect: return newrow && kind(c.effect) != kind(effect_then);
    case Until::next_note: return newrow && c.note != 0 && c.effect != 0x3 && c.effect != 0x5;
    case Until::volume_set: return newrow && (c.sample != 0 || c.effect == 0xC);
  }
  return false;
}

std::string hex(int v, int digits) {
  char b[8];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

// Plays both as the timeline test does (to the first wrap, backward jump or libxmp's first
// loop, at most `limit` ticks) and compares every channel on every tick.
Result compare_channels(const std::vector<std::uint8_t>& file, long limit) {
  Lockstep l(file);
  Result res;
  res.refused = l.refused;
  const modshow::Player& p = l.r.p;
  std::vector<Channel> chans(p.ps.channels);
  for (; res.ticks < limit && l.step(); ++res.ticks) {
    if (!l.timeline_mismatch().empty()) {
      res.unexplained.push_back("timeline: " + l.timeline_mismatch());
      break;
    }
    const int tick = p.ps.tick;
    for (std::size_t k = 0; k < chans.size(); ++k) {
      const modshow::chanrec& ch = p.chan[k];
      Channel& c = chans[k];
      if (l.newrow) {
        c.prev_effect = c.effect;
        c.prev_param = c.param;
        c.note = ch.note & 0x0FFF;
        c.sample = (ch.note >> 8 & 0xF0) | ch.cmd >> 12;
        c.effect = modshow::effectof(ch);
        c.param = modshow::paramof(ch);
        if (c.note != 0 && c.effect != 0x3 && c.effect != 0x5) c.started = true;
        if (c.sample != 0 || c.effect == 0xC) c.tremolo = false;
      } else if (c.effect == 0x7) {
        c.tremolo = true;  // the tremolo step ran on this tick
      }
      for (int v : {kPeriod, kVolume}) {
        if (c.out[v] && resync(*c.out[v], c, c.out_effect[v], l.newrow)) c.out[v].reset();
      }
      const xmp_channel_info& ci = l.fi.channel_info[k];
      // libxmp computes finetuned periods by formula, ProTracker's table holds them rounded.
      const double xp = ci.period / 4096.0;
      const bool agree[2] = {
          std::abs(xp - ch.outperiod) <= 1.0 + xp / 400,
          // A one-shot sample that has played out: libxmp reports volume 0, the player keeps
          // the channel's volume (the device plays silence).
          ci.volume == ch.volume || (ci.volume == 0 && ch.looplen <= 1)};
      ++res.channel_ticks;
      if (!c.out[kPeriod] && !c.out[kVolume]) {
        ++res.compared;
        if (agree[kPeriod] && agree[kVolume]) ++res.matching;
      }
      const Now now{ch, c, tick, l.newrow, l.held};
      for (int v : {kPeriod, kVolume}) {
        if (c.out[v] || agree[v]) continue;
        const std::string place = Lockstep::place(p.playpos, p.playrow, tick);
        const Difference* d = nullptr;
        for (const Difference& x : kDifferences) {
          if (x.value == v && x.applies(now)) {
            d = &x;
            break;
          }
        }
        if (res.first.empty()) res.first = place + " " + (d != nullptr ? d->name : "?");
        c.out_effect[v] = c.effect;
        if (d != nullptr) {
          ++res.causes[d->name];
          c.out[v] = d->until;
          continue;
        }
        c.out[v] = Until::next_note;
        char values[160];
        std::snprintf(values, sizeof values,
                      "libxmp period %.2f volume %d, player period %d volume %d", xp, ci.volume,
                      ch.outperiod, ch.volume);
        res.unexplained.push_back(
            "order " + std::to_string(p.playpos) + " row " + std::to_string(p.playrow) +
            " tick " + std::to_string(tick) + " channel " + std::to_string(k) + ": " +
            kValueName[v] + " differs: " + values + "; row: note " + std::to_string(c.note) +
            " sample " + std::to_string(c.sample) + " effect " + hex(c.effect, 1) +
            hex(c.param, 2) + " (the row before: " + hex(c.prev_effect, 1) +
            hex(c.prev_param, 2) + ")");
      }
    }
  }
  return res;
}

std::string unexplained(const Result& r) {
  std::string s;
  const std::size_t shown = std::min<std::size_t>(r.unexplained.size(), 10);
  for (std::size_t i = 0; i < shown; ++i) s += "\n  " + r.unexplained[i];
  if (r.unexplained.size() > shown) {
    s += "\n  ... " + std::to_string(r.unexplained.size() - shown) + " more";
  }
  return s;
}

// The vibrato and tremolo waveforms and their retrigger bits, the combined slides 5xy and 6xy,
// porta, arpeggio, volume slides and the E commands on a looped sample at several speeds. Where
// the two part ways by design, the case names the first tick (position/row/tick) that differs
// and the cause the comparison gives it; every other tick agrees or has a named cause too.
TEST(LibxmpChannels, FixturesPerTick) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 6>> cells;  // row, channel, period, sample, effect, parameter
    int speed = 6;
    const char* differs = nullptr;  // the first tick that differs by design, and the cause
  } cases[] = {
      {"vibrato, sine", {{0, 0, 428, 1, 0x4, 0x48}, {1, 0, 0, 0, 0x4, 0x00}, {2, 0, 0, 0, 0x4, 0x3C}}},
      {"vibrato, ramp down", {{0, 0, 0, 0, 0xE, 0x41}, {1, 0, 428, 1, 0x4, 0x68}, {2, 0, 0, 0, 0x4, 0x00}}, 6,
       "0/1/1 ramp waveform phase"},
      {"vibrato, square", {{0, 0, 0, 0, 0xE, 0x42}, {1, 0, 428, 1, 0x4, 0x5A}, {3, 0, 0, 0, 0x4, 0x00}}},
      {"vibrato kept over a note", {{0, 0, 0, 0, 0xE, 0x44}, {1, 0, 428, 1, 0x4, 0x88}, {3, 0, 214, 1, 0x4, 0x00}}, 6,
       "0/3/1 vibrato kept over a new note"},
      {"tremolo, sine", {{0, 0, 428, 1, 0xC, 0x20}, {1, 0, 0, 0, 0x7, 0x48}, {2, 0, 0, 0, 0x7, 0x00}}, 6,
       "0/1/3 tremolo accumulates in the volume"},
      {"tremolo, ramp", {{0, 0, 0, 0, 0xE, 0x71}, {1, 0, 428, 1, 0xC, 0x20}, {2, 0, 0, 0, 0x7, 0x6A}, {3, 0, 0, 0, 0x7, 0x00}}, 6,
       "0/2/1 ramp waveform phase"},
      {"tremolo, square", {{0, 0, 0, 0, 0xE, 0x72}, {1, 0, 428, 1, 0xC, 0x30}, {2, 0, 0, 0, 0x7, 0x48}, {3, 0, 0, 0, 0x7, 0x00}}, 6,
       "0/3/0 tremolo accumulates in the volume"},
      {"porta and 5xy", {{0, 0, 428, 1, 0, 0}, {1, 0, 214, 0, 0x3, 0x08}, {2, 0, 0, 0, 0x5, 0x02}, {3, 0, 0, 0, 0x5, 0x30}}},
      {"vibrato and 6xy", {{0, 0, 428, 1, 0x4, 0x46}, {1, 0, 0, 0, 0x6, 0x04}, {2, 0, 0, 0, 0x6, 0x20}}},
      {"slides up and down", {{0, 0, 428, 1, 0x1, 0x10}, {1, 0, 0, 0, 0x2, 0x08}, {2, 0, 0, 0, 0x1, 0xFF}}, 6,
       "0/2/2 slide up wraps past the highest note"},
      {"arpeggio", {{0, 0, 428, 1, 0x0, 0x37}, {1, 0, 428, 1, 0x0, 0x4C}, {2, 0, 320, 1, 0, 0}}},
      {"volume slides", {{0, 0, 428, 1, 0xA, 0x0F}, {1, 0, 0, 0, 0xA, 0x40}, {2, 0, 0, 0, 0xE, 0xA8}, {3, 0, 0, 0, 0xE, 0xB3}}},
      {"fine slides", {{0, 0, 428, 1, 0xE, 0x15}, {1, 0, 0, 0, 0xE, 0x2A}}},
      {"note cut", {{0, 0, 428, 1, 0xE, 0xC3}, {1, 0, 214, 0, 0, 0}}},
      {"note delay with a sample", {{0, 0, 428, 1, 0xE, 0xC3}, {1, 0, 214, 1, 0xE, 0xD2}, {2, 0, 428, 1, 0, 0}}, 6,
       "0/1/0 sample volume before a delayed note"},
      {"note delay", {{0, 0, 428, 1, 0, 0}, {1, 0, 214, 0, 0xE, 0xD2}, {2, 0, 428, 0, 0xE, 0xD4}}},
      {"retrigger", {{0, 0, 428, 1, 0xE, 0x92}, {1, 0, 0, 0, 0xE, 0x93}}},
      {"offset", {{0, 0, 428, 1, 0x9, 0x01}, {1, 0, 0, 0, 0x9, 0x02}}},
      {"vibrato at speed 3", {{0, 0, 428, 1, 0x4, 0x8F}, {1, 0, 0, 0, 0x4, 0x00}}, 3},
      {"tremolo at speed 12", {{0, 0, 428, 1, 0x7, 0x8F}, {1, 0, 0, 0, 0x7, 0x00}}, 12,
       "0/0/7 tremolo accumulates in the volume"},
      // The causes the game modules showed, each on its own.
      {"portamento before any note", {{0, 0, 428, 1, 0x3, 0x20}}, 6, "0/0/0 no note started yet"},
      {"set volume after an arpeggio", {{0, 0, 428, 1, 0x0, 0x37}, {1, 0, 0, 0, 0xC, 0x20}}, 6,
       "0/1/0 row-start effect keeps the last period"},
      {"set volume after a vibrato", {{0, 0, 428, 1, 0x4, 0x4F}, {1, 0, 0, 0, 0xC, 0x20}}, 6,
       "0/1/0 row-start effect keeps the last period"},
      {"arpeggio after a slide", {{0, 0, 428, 1, 0x2, 0x03}, {1, 0, 0, 0, 0x0, 0x37}}, 6,
       "0/1/1 arpeggio from a period off the table"},
      {"arpeggio on the highest note", {{0, 0, 113, 1, 0x0, 0x0F}}, 6,
       "0/0/2 arpeggio past the end of the table's row"},
      {"vibrato on the highest note", {{0, 0, 113, 1, 0x4, 0x8F}, {1, 0, 0, 0, 0x4, 0x00}}, 6,
       "0/1/1 vibrato above the highest note"},
      {"volume slide on a held row", {{0, 0, 428, 1, 0xA, 0x01}, {0, 1, 0, 0, 0xE, 0xE1}}, 6,
       "0/0/0 held row runs its effects on its first tick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.samples[0] = modfixture::Sample{256, 0, 64, 0, 256};  // looped: it never ends
    if (c.speed != 6) m.fx(0, 0, 3, 0xF, c.speed);
    for (const auto& f : c.cells) m.note(0, f[0], f[1], f[2], f[3], f[4], f[5]);
    std::vector<std::uint8_t> file = m.bytes();
    file.resize(file.size() + 512, 0x20);
    const Result r = compare_channels(file, 6 * 12 * c.speed);
    EXPECT_EQ(r.refused, "");
    EXPECT_TRUE(r.unexplained.empty()) << unexplained(r);
    EXPECT_EQ(r.first, c.differs != nullptr ? c.differs : "");
  }
}

// The game modules: every divergence has a cause by design, and most channel-ticks are compared
// and agree, so that the test cannot pass by skipping.
TEST(LibxmpChannels, DebianGameModules) {
  const auto files = modfixture::debian_modules();
  if (files.empty()) GTEST_SKIP() << modfixture::kNoDebianModules;
  int modules = 0;
  for (const auto& f : files) {
    if (modfixture::xm_named_mod(f)) continue;
    SCOPED_TRACE(f.string());
    const Result r = compare_channels(modfixture::read_file(f), 200000);
    ASSERT_EQ(r.refused, "");
    EXPECT_TRUE(r.unexplained.empty()) << unexplained(r);
    const double compared = static_cast<double>(r.compared) / r.channel_ticks;
    const double matching = static_cast<double>(r.matching) / r.channel_ticks;
    std::string causes;
    for (const auto& [name, n] : r.causes) causes += "; " + name + " " + std::to_string(n);
    std::printf("%s: %ld channel-ticks, %.2f%% compared, %.2f%% matching%s\n",
                f.filename().c_str(), r.channel_ticks, 100 * compared, 100 * matching,
                causes.c_str());
    EXPECT_GT(r.ticks, 1000);
    EXPECT_GE(compared, 0.97);
    EXPECT_GE(matching, 0.97);
    ++modules;
  }
  EXPECT_GT(modules, 0);
}

}  // namespace
