// gen_coplurd_mod OUT: writes "coplurd.mod", modshow's music: a 4-channel "M.K." module of 28
// patterns played straight through (about 3 minutes 35 seconds at speed 6, tempo 125) in A minor,
// with synthesised instruments and the 268 effect-8 steps that drive the show's script.
//
// Channels: 0 bass, 1 chords (a pad played as arpeggios), 2 lead melody, 3 drums. The script
// steps (effect 8, parameter +1) sit in the drum channel's effect column, one per step, at rows
// that give each script row its time on screen (kScriptRows below).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kPatterns = 28;
constexpr int kRows = 64;
constexpr int kRowBytes = kChannels * 4;
constexpr double kSecondsPerRow = 6 * 2.5 / 125;  // speed 6, tempo 125
constexpr double kPi = 3.14159265358979323846;
constexpr double kPalClock = 3546895.0;

// Periods of notes C-1 .. B-3 (finetune 0).
constexpr std::array<int, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

enum Sample { kBass = 1, kPad, kLead, kKick, kSnare, kHat };

// ---- Instruments -------------------------------------------------------------------------

struct Noise {
  std::uint32_t s;
  double next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / 8388608.0 - 1.0;
  }
};

std::int8_t s8(double v) {
  const long q = std::lround(v * 127.0);
  return static_cast<std::int8_t>(q > 127 ? 127 : q < -127 ? -127 : q);
}

struct Instrument {
  std::string name;
  std::vector<std::int8_t> data;  // even length
  int volume;
  int loopstart = 0, looplen = 0;  // bytes; looplen 0 = one-shot
};

// A looped wave: 4 silent bytes (the player zeroes a sample's first 4 bytes) and then one loop
// of `len` samples made by `wave`(phase 0..1).
template <typename F>
Instrument looped(const char* name, int len, int volume, F wave) {
  Instrument in{name, {0, 0, 0, 0}, volume, 4, len};
  for (int i = 0; i < len; ++i) in.data.push_back(s8(wave(static_cast<double>(i) / len)));
  return in;
}

// Band-limited saw from `n` harmonics, peak about 1.
double saw(double ph, int n) {
  double v = 0;
  for (int k = 1; k <= n; ++k) v += std::sin(2 * kPi * k * ph) / k;
  return v * 0.55;
}

std::vector<Instrument> instruments() {
  std::vector<Instrument> ins;
  // Bass: one 64-sample cycle (C-1 sounds as C2), a saw with a rounded top.
  ins.push_back(looped("bass", 64, 64, [](double ph) {
    return 0.8 * saw(ph, 6) + 0.25 * std::sin(2 * kPi * ph);
  }));
  // Pad: two saws of 64 and 65 cycles over 2048 samples (cycle about 32: C-2 sounds as C4),
  // slightly apart for a chorus.
  ins.push_back(looped("pad", 2048, 34, [](double ph) {
    return 0.5 * saw(64 * ph, 5) + 0.5 * saw(65 * ph, 5);
  }));
  // Lead: 32-sample cycle, a soft pulse (odd and a little even harmonics).
  ins.push_back(looped("lead", 32, 44, [](double ph) {
    const double x = 2 * kPi * ph;
    return 0.7 * std::sin(x) + 0.22 * std::sin(3 * x) + 0.12 * std::sin(2 * x) +
           0.08 * std::sin(5 * x);
  }));
  // Drums, one-shot, played at C-2 (8287 Hz) or, for the hat, C-3 (16574 Hz).
  const double r2 = kPalClock / 428, r3 = kPalClock / 214;
  Instrument kick{"kick", {}, 64};
  double ph = 0;
  for (int i = 0; i < static_cast<int>(0.32 * r2); ++i) {
    const double t = i / r2;
    ph += (48 + 110 * std::exp(-t / 0.035)) / r2;
    kick.data.push_back(s8(i < 4 ? 0 : std::sin(2 * kPi * ph) * std::exp(-t / 0.13)));
  }
  ins.push_back(kick);
  Instrument snare{"snare", {}, 54};
  Noise n{12345};
  for (int i = 0; i < static_cast<int>(0.22 * r2); ++i) {
    const double t = i / r2;
    const double v = 0.65 * n.next() * std::exp(-t / 0.055) +
                     0.45 * std::sin(2 * kPi * 185 * t) * std::exp(-t / 0.03);
    snare.data.push_back(s8(i < 4 ? 0 : v));
  }
  ins.push_back(snare);
  Instrument hat{"hat", {}, 34};
  double last = 0;
  for (int i = 0; i < static_cast<int>(0.07 * r3); ++i) {
    const double t = i / r3;
    const double w = n.next();
    hat.data.push_back(s8(i < 4 ? 0 : 0.6 * (w - last) * std::exp(-t / 0.018)));
    last = w;
  }
  ins.push_back(hat);
  for (Instrument& in : ins) {
    if (in.data.size() % 2 != 0) in.data.push_back(0);
  }
  return ins;
}

// ---- Notes and patterns --------------------------------------------------------------------

struct Cell {
  int note = -1;  // index into kPeriods, -1 none
  int sample = 0;
  int fx = 0, param = 0;
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

// "A-2", "G#1": note index 0..35.
int noteindex(const std::string& s) {
  static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  int semi = semis[s[0] - 'A'];
  if (s[1] == '#') ++semi;
  return (s[2] - '1') * 12 + semi;
}

// A chord: root semitone (0 = C) and minor or major.
struct Chord {
  int root;
  bool minor;
};
const Chord Am{9, true}, F{5, false}, C{0, false}, G{7, false}, Em{4, true}, Dm{2, true},
    E{4, false};
using Progression = std::array<Chord, 4>;
const Progression P1{Am, F, C, G}, P2{F, G, Em, Am}, P3{Dm, Am, E, Am};

// Melodies, 16 tokens a bar: a note, "." to hold, "^" to stop (volume 0).
const char* const kMelodyA =
    "E-3 . . . D-3 . C-3 . B-2 . C-3 . A-2 . . . "
    "C-3 . . . A-2 . . . C-3 . D-3 . C-3 . A-2 . "
    "G-2 . . . . . E-2 . G-2 . A-2 . G-2 . E-2 . "
    "D-2 . . . G-2 . . . B-2 . . . D-3 . . . ";
const char* const kMelodyB =
    "A-2 . C-3 . F-3 . . . E-3 . . . C-3 . . . "
    "B-2 . D-3 . G-3 . . . D-3 . . . B-2 . . . "
    "E-3 . . . D-3 . B-2 . G-2 . . . B-2 . . . "
    "A-2 . . . . . . . . . . . ^ . . . ";
const char* const kMelodyC =
    "F-2 . A-2 . D-3 . . . A-2 . . . F-2 . D-2 . "
    "E-2 . A-2 . C-3 . . . E-3 . . . C-3 . A-2 . "
    "G#2 . B-2 . E-3 . . . D-3 . . . B-2 . G#2 . "
    "A-2 . . . . . . . E-3 . . . C-3 . . . ";
// The first melody an octave up where it fits, for the last full section.
const char* const kMelodyA2 =
    "A-2 . . . C-3 . E-3 . A-3 . G-3 . E-3 . . . "
    "F-3 . . . E-3 . C-3 . A-2 . C-3 . F-3 . . . "
    "G-3 . . . E-3 . C-3 . E-3 . G-3 . E-3 . C-3 . "
    "B-2 . . . D-3 . . . G-3 . . . F-3 . E-3 . ";

void chords(Pattern& p, const Progression& prog) {
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = prog[bar];
    for (int r = 0; r < 16; ++r) {
      Cell& cell = p[bar * 16 + r][1];
      cell.fx = 0x0;
      cell.param = c.minor ? 0x37 : 0x47;
      if (r == 0) {
        cell.note = 12 + c.root;
        cell.sample = kPad;
      }
    }
  }
}

void bass(Pattern& p, const Progression& prog, bool halftime = false) {
  for (int bar = 0; bar < 4; ++bar) {
    const int root = prog[bar].root;
    // Root, octave and fifth on the eighths.
    const int line[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    for (int e = 0; e < 8; ++e) {
      if (halftime && e % 4 != 0) continue;
      Cell& cell = p[bar * 16 + 2 * e][0];
      cell.note = root + line[e];
      cell.sample = kBass;
    }
  }
}

bool melody(Pattern& p, const char* tune) {
  std::istringstream in(tune);
  std::string tok;
  int held = 0;
  int r = 0;
  for (; r < kRows && in >> tok; ++r) {
    Cell& cell = p[r][2];
    if (tok == ".") {
      // Long notes get a gentle vibrato from their third row on.
      if (++held >= 2) {
        cell.fx = 0x4;
        cell.param = 0x34;
      }
    } else if (tok == "^") {
      cell.fx = 0xC;
      cell.param = 0;
      held = 0;
    } else {
      cell.note = noteindex(tok);
      cell.sample = kLead;
      held = 0;
    }
  }
  return r == kRows && !(in >> tok);
}

enum DrumStyle { kHatsOnly, kHatsKick, kFull, kFullFill, kHalfTime, kBuild };

void drums(Pattern& p, DrumStyle style) {
  auto hit = [&](int row, Sample s) {
    p[row][3].note = s == kHat ? 24 : 12;  // hat at C-3, the others at C-2
    p[row][3].sample = s;
  };
  for (int bar = 0; bar < 4; ++bar) {
    const int b = bar * 16;
    for (int r = 2; r < 16; r += 4) hit(b + r, kHat);
    if (style == kHatsOnly) continue;
    hit(b, kKick);
    if (style == kHatsKick) continue;
    if (style == kHalfTime) {
      hit(b + 8, kSnare);
      continue;
    }
    hit(b + 8, kKick);
    hit(b + 4, kSnare);
    hit(b + 12, kSnare);
    if (bar % 2 == 1) hit(b + 11, kKick);
  }
  if (style == kFullFill) {
    for (int r : {52, 54, 57, 59, 60, 61, 62, 63}) hit(r, kSnare);
  }
  if (style == kBuild) {
    for (int r = 32; r < 48; r += 2) hit(r, kSnare);
    for (int r = 48; r < 64; ++r) hit(r, kSnare);
  }
}

// The song: one pattern per position, played in order.
std::vector<Pattern> compose() {
  std::vector<Pattern> song(kPatterns);
  struct Section {
    const Progression* prog;
    const char* tune;
    DrumStyle drums;
    bool bass;
  };
  const Section plan[kPatterns] = {
      {&P1, nullptr, kHatsOnly, false},   // 0: intro
      {&P1, nullptr, kHatsKick, false},   // 1
      {&P1, nullptr, kFull, true},        // 2: groove
      {&P1, nullptr, kFullFill, true},    // 3
      {&P1, kMelodyA, kFull, true},       // 4: theme
      {&P1, kMelodyA, kFullFill, true},   // 5
      {&P2, kMelodyB, kFull, true},       // 6: second theme
      {&P2, kMelodyB, kFullFill, true},   // 7
      {&P1, kMelodyA, kFull, true},       // 8
      {&P1, kMelodyA, kFullFill, true},   // 9
      {&P3, nullptr, kHatsOnly, true},    // 10: breakdown
      {&P3, nullptr, kHatsKick, true},    // 11
      {&P3, kMelodyC, kHalfTime, true},   // 12: build
      {&P3, kMelodyC, kBuild, true},      // 13
      {&P1, kMelodyA, kFull, true},       // 14
      {&P1, kMelodyA, kFullFill, true},   // 15
      {&P2, kMelodyB, kFull, true},       // 16
      {&P2, kMelodyB, kFullFill, true},   // 17
      {&P1, kMelodyC, kHalfTime, false},  // 18: second breakdown, melody over the pad
      {&P3, kMelodyC, kHalfTime, true},   // 19
      {&P3, kMelodyC, kFull, true},       // 20
      {&P3, kMelodyC, kFullFill, true},   // 21
      {&P1, kMelodyA2, kFull, true},      // 22: high theme
      {&P1, kMelodyA2, kFullFill, true},  // 23
      {&P2, kMelodyB, kFull, true},       // 24
      {&P2, kMelodyB, kBuild, true},      // 25
      {&P1, kMelodyA, kFull, true},       // 26: last theme
      {&P1, nullptr, kHatsOnly, false},   // 27: fade on A minor
  };
  for (int i = 0; i < kPatterns; ++i) {
    const Section& s = plan[i];
    Pattern& p = song[i];
    chords(p, *s.prog);
    if (s.bass) bass(p, *s.prog, s.drums == kHalfTime);
    if (s.tune != nullptr && !melody(p, s.tune)) {
      std::fprintf(stderr, "gen_coplurd_mod: a melody is not 64 rows long\n");
      std::exit(1);
    }
    drums(p, s.drums);
    // A looped instrument sounds on until told otherwise: silence it where its part pauses.
    if (i > 0 && !s.bass) p[0][0] = Cell{-1, 0, 0xC, 0};
    if (i > 0 && s.tune == nullptr) p[0][2] = Cell{-1, 0, 0xC, 0};
  }
  // Tempo stated at the start (the lead channel is silent there).
  song[0][0][2].fx = 0xF;
  song[0][0][2].param = 125;
  // The end: the A minor chord sustained over the whole last pattern, fading out.
  Pattern& last = song[kPatterns - 1];
  for (int r = 0; r < kRows; ++r) {
    Cell& pad = last[r][1];
    pad.note = r == 0 ? 12 + 9 : -1;
    pad.sample = r == 0 ? kPad : 0;
    // Arpeggio throughout, with a small volume slide on every eighth row.
    pad.fx = r % 8 == 7 ? 0xA : 0x0;
    pad.param = r % 8 == 7 ? 0x01 : 0x37;
    if (r >= 16) last[r][3] = Cell{};
  }
  last[0][0] = Cell{9, kBass, 0, 0};
  for (int r = 1; r < kRows; ++r) last[r][0] = r % 4 == 0 ? Cell{-1, 0, 0xA, 0x01} : Cell{};
  return song;
}

// ---- The script steps --------------------------------------------------------------------

// Rows of music between the step to script row k and the step to row k + 1, for k = 1..267.
// Parts that open get a few seconds; rows that only change a running part's parameters come
// every beat or so. Script row 94 is the lens part of fixed length (560 frames, about 8 s): the
// step to row 95 comes 64 rows (7.68 s) after it, staged while the lens still runs, and the step
// to row 96 72 rows (8.64 s) later, once row 95 has been applied.
std::vector<int> scriptrows() {
  std::vector<int> d(268, 0);  // d[k], k = 1..267
  auto set = [&](int from, int to, int first, int rest) {
    for (int k = from; k <= to; ++k) d[k] = k == from ? first : rest;
  };
  set(1, 1, 32, 32);      // mercury
  const int pics[] = {8, 24, 8, 24, 8, 24, 8};  // blank and picture in turn
  for (int k = 2; k <= 8; ++k) d[k] = pics[k - 2];
  set(9, 12, 24, 12);     // hexfire
  set(13, 16, 24, 12);    // voxel
  set(17, 32, 16, 6);     // voxelfire
  set(33, 65, 16, 4);     // gouraud
  set(66, 66, 8, 8);      // blank
  set(67, 83, 16, 4);     // voxelclouds
  set(84, 84, 24, 24);    // vecplot
  set(85, 92, 6, 6);      // voxelclouds
  set(93, 93, 8, 8);      // blank
  set(94, 94, 64, 64);    // lens, fixed length
  set(95, 95, 72, 72);    // hexfire after the lens
  set(96, 110, 4, 4);
  set(111, 126, 16, 4);   // sinmerc
  set(127, 142, 16, 4);   // merc
  set(143, 145, 16, 8);   // hexfire
  set(146, 157, 16, 6);   // rotator
  set(158, 159, 8, 8);    // blank
  set(160, 167, 16, 6);   // voxel
  set(168, 168, 24, 24);  // picture
  set(169, 169, 8, 8);    // blank
  set(170, 199, 16, 4);   // hex
  set(200, 211, 4, 4);    // blank, palette fades
  set(212, 261, 16, 4);   // gouraud
  const int end[] = {8, 24, 8, 8, 24, 16};  // blank, mercury, blank, blank, gouraud, blank
  for (int k = 262; k <= 267; ++k) d[k] = end[k - 262];
  // Absolute row of the step to script row k (k = 1..268).
  std::vector<int> at(269, 0);
  for (int k = 2; k <= 268; ++k) at[k] = at[k - 1] + d[k - 1];
  return at;
}

void put(std::vector<std::uint8_t>& f, std::size_t at, const Cell& c) {
  const int period = c.note >= 0 ? kPeriods[c.note] : 0;
  f[at] = static_cast<std::uint8_t>((c.sample & 0xF0) | (period >> 8));
  f[at + 1] = static_cast<std::uint8_t>(period);
  f[at + 2] = static_cast<std::uint8_t>((c.sample & 0x0F) << 4 | c.fx);
  f[at + 3] = static_cast<std::uint8_t>(c.param);
}

void be16(std::vector<std::uint8_t>& f, std::size_t at, int v) {
  f[at] = static_cast<std::uint8_t>(v >> 8);
  f[at + 1] = static_cast<std::uint8_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_coplurd_mod OUT\n");
    return 2;
  }
  std::vector<Pattern> song = compose();
  const std::vector<int> at = scriptrows();
  // Checks of the script timing: the lens part runs once and no staged row is lost.
  if (at[1] != 0 || (at[95] - at[94]) * kSecondsPerRow > 7.9 ||
      (at[96] - at[95]) * kSecondsPerRow < 8.5 || at[268] >= kPatterns * kRows) {
    std::fprintf(stderr, "gen_coplurd_mod: script steps out of place\n");
    return 1;
  }
  for (int k = 1; k <= 268; ++k) {
    Cell& c = song[at[k] / kRows][at[k] % kRows][3];
    c.fx = 0x8;
    c.param = 0x01;
  }

  std::vector<std::uint8_t> f(1084, 0);
  std::memcpy(f.data(), "coplurd", 7);
  const std::vector<Instrument> ins = instruments();
  for (std::size_t n = 0; n < ins.size(); ++n) {
    const std::size_t h = 20 + 30 * n;
    std::memcpy(f.data() + h, ins[n].name.data(), ins[n].name.size());
    be16(f, h + 22, static_cast<int>(ins[n].data.size() / 2));
    f[h + 24] = 0;
    f[h + 25] = static_cast<std::uint8_t>(ins[n].volume);
    be16(f, h + 26, ins[n].looplen > 0 ? ins[n].loopstart / 2 : 0);
    be16(f, h + 28, ins[n].looplen > 0 ? ins[n].looplen / 2 : 1);
  }
  f[950] = kPatterns;
  f[951] = 0;
  for (int i = 0; i < kPatterns; ++i) f[952 + i] = static_cast<std::uint8_t>(i);
  std::memcpy(f.data() + 1080, "M.K.", 4);
  for (const Pattern& p : song) {
    const std::size_t base = f.size();
    f.resize(base + kRows * kRowBytes, 0);
    for (int r = 0; r < kRows; ++r) {
      for (int ch = 0; ch < kChannels; ++ch) put(f, base + r * kRowBytes + ch * 4, p[r][ch]);
    }
  }
  for (const Instrument& in : ins) {
    for (std::int8_t v : in.data) f.push_back(static_cast<std::uint8_t>(v));
  }

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "gen_coplurd_mod: cannot create %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "gen_coplurd_mod: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
