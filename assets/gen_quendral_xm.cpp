// gen_quendral_xm OUTPUT: composes the show's music, "quendral.xm", and writes it to OUTPUT.
//
// A breakbeat piece in A minor at speed 6 / 172 BPM (a row is a sixteenth, a pattern four bars,
// about 5.6 s), twelve channels: kick, snare, hi-hats, crash, bass, three pad voices, lead,
// plucked arpeggio and two sync channels that carry only effect W (no notes, so the sync
// values never touch the sound). Every order position has its own pattern; the 80 positions
// play in sequence without jumps. Position 0 is a 96-row pad intro (8.4 s) so that the
// picture reveal that opens the show (about 6.5 s) ends inside it; every other pattern has 64
// rows, so positions 3-6 pass row 32 and position 79 passes row 60.
//
// Placement of the sync values (hex), position: rows
//   01-05 palette flashes, only where the running section handles them:
//         6: 32 (05), 48 (03); 7-10: 0 (04), 32 (02); 15: 0 (05); 17: 0 (03);
//         19: 0 (05), 32 (02); 20: 0 (04), 32 (02); 28: 0 (05), 32 (03);
//         33: 0 (05); 34-36: 0 (03); 37: 0 (05), 32 (02); 38: 0 (03), 32 (01);
//         47: 0 (05); 48-54: 0 (04); 55: 0 (05), 32 (02); 56: 0 (03), 32 (01);
//         65: 0 (05); 66-72: 0 (02); 65-72: 32 (01); 73: 0 (05); 74-78: 0 (04);
//         73-78: 32 (02); 78: 48 (03). None in the last rows before a section without flashes.
//   10 upper white flash: 11-14: 0, 16, 32, 48; 15: 16, 32, 48; 16-18: 0, 16, 32, 48
//         (not row 0 of 15, where the next scene's set-up drops a pending one)
//   11 middle white flash: 47-54: 16, 48
//   12 lower white flash: 61-64: 0, 32
//   15 glow on: 29-32: 0, 32;  16 glow off: 29-32: 30, 62
//   40 light jump: 45-46: 0, 16, 32, 48
//   62/65/67 beat counter resets at row 0 of 57-64 (the counter that position shows: "b" at
//         57, 60, 61, 64; "e" at 58, 62; "g" at 59, 63); counts on the beats: "c" at rows
//         16, 32, 48 of 57, 60, 61, 64; "f" at rows 12, 20, 28, 36, 44, 52 of 58 and 62; "h" on
//         every snare (rows 4, 12, ..., 60) of 59 and 63
//   80/85/86 RGB object modes: 39-42: 86 at 0, 80 at 16, 32, 48, 85 at 12, 28, 44, 60
//   91-94 quadrant flashes: 21-24 on every snare (rows 4, 12, ..., 60), quarters 1-4 in turn
//   95 RGB picture request: 7-10: 0, 16, 32, 48
//   A0/A1 flare direction: 25-28: A0 at row 0, A1 at row 32
#include "assets/synth.h"
#include "assets/write_output.h"
#include "assets/xm_writer.h"

#include <cstdio>
#include <stdexcept>
#include <exception>
#include <string>
#include <vector>

namespace {

// Channels.
enum : int { kKick, kSnare, kHat, kCrash, kBass, kPad0, kPad1, kPad2, kLead, kArp, kSync0, kSync1, kChannels };

// Instruments (1-based, as in the pattern cells).
enum : uint8_t { iKick = 1, iSnare, iHat, iOpenHat, iCrash, iBass, iPadL, iPadC, iPadR, iLead, iPluck, iSwell, iTom };

// ---------------------------------------------------------------------------------------------
// Instruments

xm::Instrument one_shot(const char* name, const std::vector<double>& wave, double peak, uint8_t pan) {
    // Sets only name, sample, transpose and pan. The relative_note of 24 is shared by every
    // instrument made in this file, so a pattern note plays each sample with the same pitch
    // offset.
    xm::Instrument ins;
    ins.name = name;
    ins.sample = synth::to_pcm(wave, peak);
    ins.relative_note = 24;
    ins.panning = pan;
    return ins;
}

std::vector<double> make_kick() {
    std::vector<double> w(static_cast<size_t>(synth::frames_for(0.45)));
    synth::Noise noise(11);
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / synth::rate;
        // The instantaneous frequency falls from 164 Hz at t = 0 toward 44 Hz with a 35 ms time
        // constant, so it is about 88 Hz at t = 0.035 s. The phase is summed step by step because
        // sin(2 pi f t) with a changing f would not give this sweep.
        const double f = 44.0 + 120.0 * std::exp(-t / 0.035);
        phase += 2.0 * synth::pi * f / synth::rate;
        const double body = std::sin(phase) * std::exp(-t / 0.22);
        const double click = noise.next() * std::exp(-t / 0.003) * 0.4;
        // tanh keeps the sum of body and 3 ms noise click within -1..1 and rounds off the loud
        // start. The fixed noise seed makes every run produce the same samples.
        w[i] = std::tanh(1.6 * (body + click));
    }
    return w;
}

std::vector<double> make_snare() {
    std::vector<double> w(static_cast<size_t>(synth::frames_for(0.32)));
    synth::Noise noise(23);
    synth::HighPass hp(900.0);
    synth::LowPass lp(7000.0);
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / synth::rate;
        const double tone = (std::sin(2 * synth::pi * 185.0 * t) + 0.5 * std::sin(2 * synth::pi * 330.0 * t)) *
                            std::exp(-t / 0.05);
        // The noise is limited to roughly 900 Hz to 7 kHz and decays over 110 ms, while the
        // 185/330 Hz tone dies within 50 ms, so the rattle outlasts the pitched part.
        const double rattle = lp(hp(noise.next())) * std::exp(-t / 0.11);
        w[i] = 0.6 * tone + 1.4 * rattle;
    }
    return w;
}

// Noise through two high-passes plus a few inharmonic square partials: a metallic hiss.
std::vector<double> make_metal(double seconds, double decay, uint32_t seed, double cutoff) {
    std::vector<double> w(static_cast<size_t>(synth::frames_for(seconds)));
    synth::Noise noise(seed);
    synth::HighPass hp1(cutoff), hp2(cutoff);
    const double freqs[] = {540.0, 800.0, 1060.0, 1420.0, 1690.0, 2110.0};
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / synth::rate;
        double metal = 0;
        // Each partial is a square wave of plus or minus 1, so metal lies in -6..6 and adds at
        // most 0.48 to the noise after the 0.08 scale.
        for (double f : freqs) metal += std::sin(2 * synth::pi * f * t) > 0 ? 1.0 : -1.0;
        const double x = noise.next() + 0.08 * metal;
        // Ramps the start over 1.5 ms so the sample does not begin with a step. The two identical
        // high-passes in series give a steeper cut below cutoff than one alone.
        const double attack = std::fmin(1.0, t / 0.0015);
        w[i] = hp2(hp1(x)) * std::exp(-t / decay) * attack;
    }
    return w;
}

std::vector<double> make_tom() {
    std::vector<double> w(static_cast<size_t>(synth::frames_for(0.4)));
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / synth::rate;
        // The pitch glides from 155 Hz at the start down toward 95 Hz with a 60 ms time constant.
        phase += 2.0 * synth::pi * (95.0 + 60.0 * std::exp(-t / 0.06)) / synth::rate;
        w[i] = std::sin(phase) * std::exp(-t / 0.16);
    }
    return w;
}

// Bass: a band-limited sawtooth whose brightness closes over the first 3072 frames; the last
// 1024 frames (eight C-4 periods) are the sustain loop.
xm::Instrument make_bass() {
    const int period = synth::c4_period;
    const int frames = 4096, loop = 1024;
    std::vector<double> w(static_cast<size_t>(frames), 0.0);
    for (int h = 1; h <= 40; ++h) {
        const double w0 = 2.0 * synth::pi * h / period;
        for (int i = 0; i < frames; ++i) {
            // open runs from 1 at frame 0 to 0 at frame 3072 and stays 0 through the loop. The
            // loop therefore holds fixed harmonic amplitudes, and since 1024 frames are whole
            // periods of every harmonic, it repeats without a seam.
            const double open = std::fmax(0.0, 1.0 - static_cast<double>(i) / (frames - loop));
            const double soft = 3.0 + 9.0 * open * open;
            // Harmonics well above soft are cut back. For h = 12, soft = 12 at the start gives
            // 1/24, and soft = 3 in the loop gives 1/204.
            const double a = 1.0 / (1.0 + (h / soft) * (h / soft)) / h;
            w[static_cast<size_t>(i)] += a * std::sin(w0 * i);
        }
    }
    xm::Instrument ins;
    ins.name = "bass";
    ins.sample = synth::to_pcm(w, 0.9);
    ins.loop_start = static_cast<uint32_t>(frames - loop);
    ins.loop_length = static_cast<uint32_t>(loop);
    ins.relative_note = 24;
    // The sustain point holds the envelope at level 38 from tick 24 until a key-off, and then the
    // fadeout takes over. put_off in the bass line supplies these key-offs.
    ins.volume_envelope = {{0, 64}, {8, 46}, {24, 38}};
    ins.sustain_point = 2;
    ins.fadeout = 3000;
    return ins;
}

// Pad: five detuned sawtooths and a sub-octave over a loop of 256 C-4 periods; the detunes
// are whole cycle counts, so the chorus repeats exactly at the loop point.
xm::Instrument make_pad(const char* name, std::vector<int> detunes, uint8_t pan, uint32_t seed) {
    const int periods = 256;
    std::vector<double> w(static_cast<size_t>(periods * synth::c4_period), 0.0);
    std::vector<synth::Partial> partials;
    synth::Noise noise(seed);
    // Each saw makes 256 + d cycles over a 256-period loop, a whole count, so it ends in phase.
    // The sub-octave makes 128 cycles. The start phases come from the seeded noise, so each pad
    // voice differs yet is reproducible.
    for (int d : detunes) synth::add_saw(partials, periods + d, 18, 5.0, 1.0, synth::pi * noise.next());
    synth::add_saw(partials, periods / 2, 6, 3.0, 0.8, 0.0);
    synth::add_periodic(w, partials);
    xm::Instrument ins;
    ins.name = name;
    ins.sample = synth::to_pcm(w, 0.9);
    ins.loop_start = 0;
    ins.loop_length = static_cast<uint32_t>(w.size());
    ins.relative_note = 24;
    ins.panning = pan;
    // The envelope starts silent and reaches full level at tick 30, so a pad that is retriggered
    // at each bar swells in rather than striking.
    ins.volume_envelope = {{0, 0}, {10, 50}, {30, 64}};
    ins.sustain_point = 2;
    ins.fadeout = 900;
    return ins;
}

// Lead: a bright pulse-like tone (odd harmonics strong, even ones softer), sixteen periods loop,
// with the instrument's own vibrato fading in.
xm::Instrument make_lead() {
    const int periods = 16;
    std::vector<double> w(static_cast<size_t>(periods * synth::c4_period), 0.0);
    std::vector<synth::Partial> partials;
    for (int h = 1; h <= 20; ++h) {
        // Odd harmonics get 1/h and even ones 0.45/h, with a further 1/(1 + (h/9)^2) roll-off. For
        // example, h = 2 gives about 0.21 and h = 9 gives about 0.056.
        const double a = (h % 2 ? 1.0 : 0.45) / h / (1.0 + (h / 9.0) * (h / 9.0));
        // The loop is 16 periods long, so a partial with 16 h cycles is harmonic h and closes
        // exactly at the loop point.
        partials.push_back({periods * h, a, 0.0});
    }
    synth::add_periodic(w, partials);
    xm::Instrument ins;
    ins.name = "lead";
    ins.sample = synth::to_pcm(w, 0.9);
    ins.loop_start = 0;
    ins.loop_length = static_cast<uint32_t>(w.size());
    ins.relative_note = 24;
    ins.panning = 140;
    ins.volume_envelope = {{0, 0}, {2, 64}, {14, 50}, {40, 44}};
    ins.sustain_point = 3;
    ins.fadeout = 2000;
    ins.vibrato_type = 0;
    ins.vibrato_sweep = 40;
    ins.vibrato_depth = 3;
    ins.vibrato_rate = 14;
    return ins;
}

// Pluck: a sawtooth whose higher harmonics die away faster, like a plucked string.
xm::Instrument make_pluck() {
    const int frames = synth::frames_for(0.9);
    std::vector<double> w(static_cast<size_t>(frames), 0.0);
    for (int h = 1; h <= 16; ++h) {
        const double w0 = 2.0 * synth::pi * h / synth::c4_period;
        // The time constant shrinks with h: 0.3 s for the fundamental and 0.05 s for h = 16. This
        // makes the tone darken as it decays.
        const double tau = 0.45 / (1.0 + 0.5 * h);
        for (int i = 0; i < frames; ++i) {
            const double t = i / synth::rate;
            w[static_cast<size_t>(i)] += std::sin(w0 * i) / h * std::exp(-t / tau) * std::fmin(1.0, t / 0.002);
        }
    }
    return one_shot("pluck", w, 0.9, 90);
}

std::vector<xm::Instrument> make_instruments() {
    // The push order fixes the 1-based instrument numbers: kick 1 through tom 13. It must match
    // the i* enum that the pattern cells use, or every cell plays the wrong sound.
    std::vector<xm::Instrument> list;
    list.push_back(one_shot("kick", make_kick(), 0.95, 128));
    list.push_back(one_shot("snare", make_snare(), 0.9, 120));
    list.push_back(one_shot("hat", make_metal(0.09, 0.018, 31, 6000.0), 0.8, 160));
    list.push_back(one_shot("open hat", make_metal(0.5, 0.14, 37, 5000.0), 0.8, 160));
    list.push_back(one_shot("crash", make_metal(2.2, 0.7, 41, 3000.0), 0.8, 100));
    list.push_back(make_bass());
    list.push_back(make_pad("pad left", {0, 2, -3, 5, -6}, 70, 51));
    list.push_back(make_pad("pad centre", {1, -1, 4, -4, 7}, 128, 53));
    list.push_back(make_pad("pad right", {0, -2, 3, -5, 6}, 186, 57));
    list.push_back(make_lead());
    list.push_back(make_pluck());
    std::vector<double> swell = make_metal(2.6, 0.9, 43, 2500.0);
    // The reversed metallic noise grows instead of decaying, so it is loudest at its end. The
    // intro uses it as a rise into position 1.
    std::vector<double> reversed(swell.rbegin(), swell.rend());
    list.push_back(one_shot("swell", reversed, 0.7, 128));
    list.push_back(one_shot("tom", make_tom(), 0.9, 110));
    return list;
}

// ---------------------------------------------------------------------------------------------
// Harmony and melody

// Note name "C-5", "G#4" to an XM note number.
uint8_t n(const char* name) {
    // Semitones above C, indexed by letter minus 'A'. For example, "G#4" gives 7 + 1 = 8 in octave
    // 4, and "C-5" gives 0 in octave 5. The name must be an uppercase A..G, then '-' or '#', then
    // one digit.
    static const int pcs[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int pc = pcs[name[0] - 'A'];
    if (name[1] == '#') ++pc;
    return xm::note(pc, name[2] - '0');
}

// voices are the three pad notes, one per pad channel, and bass is the root that the bass line is
// built on.
struct Chord {
    uint8_t voices[3];
    uint8_t bass;
};

const Chord Am{{n("A-3"), n("C-4"), n("E-4")}, n("A-2")};
const Chord F{{n("A-3"), n("C-4"), n("F-4")}, n("F-2")};
const Chord C{{n("G-3"), n("C-4"), n("E-4")}, n("C-3")};
const Chord G{{n("G-3"), n("B-3"), n("D-4")}, n("G-2")};
const Chord Dm{{n("A-3"), n("D-4"), n("F-4")}, n("D-3")};
// The E chord takes G#3, a note outside A minor, as its third. melody_b1 and melody_b2 end on G#4
// over it.
const Chord E{{n("G#3"), n("B-3"), n("E-4")}, n("E-2")};

enum Progression { kProgA, kProgB, kProgC };
// Indexed as [Progression][bar], one chord per bar of a four-bar pattern. The enum order must
// match the row order here and in the arpeggio figures.
const Chord* const progressions[3][4] = {{&Am, &F, &C, &G}, {&Dm, &Am, &F, &E}, {&F, &G, &Am, &Am}};

// length is the row count until put_off writes the key-off. An end at row 64 or later is dropped,
// so the note rings into the next pattern.
struct MelodyNote {
    int row;  // row in the 64-row pattern
    const char* name;
    int length;
};
using Melody = std::vector<MelodyNote>;

// Four-bar phrases; rows count from the pattern start (bar b starts at 16 b).
const Melody melody_a1 = {{0, "E-5", 6},  {6, "D-5", 2},  {8, "C-5", 4},  {12, "D-5", 4}, {16, "C-5", 6},
                          {22, "A-4", 2}, {24, "C-5", 6}, {30, "D-5", 2}, {32, "E-5", 6}, {38, "G-5", 2},
                          {40, "E-5", 4}, {44, "D-5", 4}, {48, "D-5", 6}, {54, "B-4", 2}, {56, "G-4", 7}};
const Melody melody_a2 = {{0, "A-5", 4},  {4, "G-5", 2},  {6, "E-5", 4},  {10, "D-5", 2}, {12, "E-5", 4},
                          {16, "F-5", 4}, {20, "E-5", 2}, {22, "C-5", 4}, {26, "A-4", 2}, {28, "C-5", 4},
                          {32, "G-5", 4}, {36, "E-5", 2}, {38, "C-5", 4}, {42, "E-5", 2}, {44, "G-5", 4},
                          {48, "G-5", 6}, {54, "F-5", 2}, {56, "D-5", 4}, {60, "B-4", 3}};
const Melody melody_b1 = {{0, "F-5", 4},  {4, "E-5", 2},  {6, "D-5", 2},  {8, "A-4", 6},  {14, "D-5", 2},
                          {16, "C-5", 6}, {22, "B-4", 2}, {24, "A-4", 8}, {32, "A-4", 2}, {34, "C-5", 2},
                          {36, "F-5", 4}, {40, "E-5", 4}, {44, "C-5", 4}, {48, "B-4", 8}, {56, "G#4", 4},
                          {60, "B-4", 3}};
const Melody melody_b2 = {{0, "D-5", 2},  {2, "F-5", 2},  {4, "A-5", 6},  {10, "G-5", 2}, {12, "F-5", 4},
                          {16, "E-5", 6}, {22, "C-5", 2}, {24, "E-5", 4}, {28, "A-5", 4}, {32, "A-5", 4},
                          {36, "G-5", 2}, {38, "F-5", 4}, {42, "E-5", 2}, {44, "C-5", 4}, {48, "E-5", 6},
                          {54, "D-5", 2}, {56, "B-4", 4}, {60, "G#4", 3}};
const Melody melody_c = {{0, "C-5", 8},  {8, "A-4", 8},   {16, "B-4", 8}, {24, "D-5", 8},
                         {32, "E-5", 15}, {48, "C-5", 4}, {52, "B-4", 4}, {56, "A-4", 7}};

enum Drums { kNoDrums, kHatsOnly, kBreakbeat, kHalfTime, kDriving };

// What plays at one order position.
struct Arrangement {
    Progression progression;
    Drums drums;
    bool bass, pad, arp;
    const Melody* lead;
    bool crash;  // crash cymbal on row 0
    bool fill;   // snare roll in the last half bar
};

// Starts from the full breakbeat band with no lead. Each range branch either replaces the whole
// arrangement or edits fields of that default. For example, position 9 falls in 7..10 and takes
// a[(9 - 7) % 2] = melody_a1 with no crash or fill. Positions 0 and 79 are never asked for, since
// compose builds them separately.
Arrangement arrangement(int pos) {
    const Melody* a[2] = {&melody_a1, &melody_a2};
    const Melody* b[2] = {&melody_b1, &melody_b2};
    Arrangement r{kProgA, kBreakbeat, true, true, true, nullptr, false, false};
    if (pos == 1) r = {kProgA, kNoDrums, false, true, true, nullptr, false, false};
    else if (pos == 2) r = {kProgA, kHatsOnly, true, true, true, nullptr, false, true};
    else if (pos <= 4) r.crash = pos == 3;
    else if (pos <= 6) r.lead = a[pos % 2 == 1 ? 0 : 1];
    else if (pos <= 10) r.lead = a[(pos - 7) % 2], r.crash = pos == 7, r.fill = pos == 10;
    else if (pos <= 14) r.progression = kProgB, r.lead = b[(pos - 11) % 2], r.crash = pos == 11;
    else if (pos <= 18) r.lead = a[(pos - 15) % 2], r.crash = pos == 15, r.fill = pos == 18;
    else if (pos <= 20) r = {kProgC, kNoDrums, false, true, false, &melody_c, pos == 19, false};
    else if (pos <= 24) r.lead = nullptr, r.crash = pos == 21;
    else if (pos <= 28) r.progression = kProgB, r.crash = pos == 25, r.fill = pos == 28;
    else if (pos <= 32) r.lead = a[(pos - 29) % 2], r.crash = pos == 29, r.fill = pos == 32;
    else if (pos <= 36) r = {kProgC, kHalfTime, true, true, false, pos % 2 == 0 ? &melody_c : nullptr, pos == 33, false};
    else if (pos <= 38) r = {kProgC, kNoDrums, false, true, true, nullptr, pos == 37, pos == 38};
    else if (pos <= 42) r.crash = pos == 39;
    else if (pos <= 46) r.progression = kProgB, r.lead = b[(pos - 43) % 2], r.crash = pos == 43, r.fill = pos == 46;
    else if (pos <= 50) r.lead = a[(pos - 47) % 2], r.crash = pos == 47;
    else if (pos <= 54) r.progression = kProgB, r.lead = b[(pos - 51) % 2], r.crash = pos == 51;
    else if (pos <= 56) r = {kProgC, kNoDrums, false, true, false, nullptr, pos == 55, pos == 56};
    else if (pos <= 60) r.drums = kDriving, r.crash = pos == 57;
    else if (pos <= 64) r.drums = kDriving, r.lead = a[(pos - 61) % 2], r.crash = pos == 61, r.fill = pos == 64;
    else if (pos <= 68) r.progression = kProgB, r.lead = b[(pos - 65) % 2], r.crash = pos == 65;
    else if (pos <= 72) r.lead = a[(pos - 69) % 2], r.crash = pos == 69, r.fill = pos == 72;
    else if (pos <= 78) {
        // Positions 73, 74, 77 and 78 use progression A with melody_a1 or melody_a2, chosen by
        // (pos - 73) % 2, so 77 gives a1. Positions 75 and 76 use progression B with melody_b1 and
        // melody_b2.
        r.progression = pos <= 74 || pos >= 77 ? kProgA : kProgB;
        r.lead = pos <= 74 || pos >= 77 ? a[(pos - 73) % 2] : b[(pos - 75) % 2];
        r.drums = pos >= 77 ? kDriving : kBreakbeat;
        r.crash = pos == 73 || pos == 75 || pos == 77;
        r.fill = pos == 78;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Pattern writing

void put_note(xm::Pattern& p, int row, int ch, uint8_t note, uint8_t ins, int vol) {
    // Rows past the pattern's end are ignored. The cell's effect column is left alone, so a note
    // never erases a sync value on the same cell.
    if (row >= p.rows) return;
    xm::Cell& c = p.at(row, ch);
    c.note = note;
    c.instrument = ins;
    c.volume = xm::set_volume(vol);
}

void put_off(xm::Pattern& p, int row, int ch) {
    // Writes a key-off only into a cell with no note. A later put_note on the same row replaces it
    // with the new note. For example, lead E-5 at row 0 with length 6 leaves a key-off at row 6,
    // which the D-5 at row 6 then overwrites.
    if (row < p.rows && p.at(row, ch).note == 0) p.at(row, ch).note = xm::key_off;
}

// The first value in a row goes to kSync0 and the second to kSync1, so the order of calls decides
// the channel. A third value throws, and main turns this into exit status 1.
void put_sync(xm::Pattern& p, int row, uint8_t value) {
    for (int ch : {kSync0, kSync1}) {
        xm::Cell& c = p.at(row, ch);
        if (c.effect == 0) {
            c.effect = xm::effect_sync;
            c.param = value;
            return;
        }
    }
    throw std::runtime_error("more than two sync values in one row");
}

void write_drums(xm::Pattern& p, const Arrangement& a) {
    // Each bar starts at row 16 * bar. Every note is a C-4 trigger, so pitch comes from the sample
    // alone.
    const uint8_t c4 = n("C-4");
    for (int bar = 0; bar < 4; ++bar) {
        const int b = bar * 16;
        switch (a.drums) {
        case kNoDrums:
            break;
        case kHatsOnly:
            put_note(p, b, kKick, c4, iKick, 52);
            for (int r = 0; r < 16; r += 2) put_note(p, b + r, kHat, c4, iHat, r % 4 ? 22 : 30);
            break;
        case kBreakbeat:
        case kDriving:
            put_note(p, b + 0, kKick, c4, iKick, 64);
            put_note(p, b + 10, kKick, c4, iKick, 58);
            if (a.drums == kDriving) put_note(p, b + 6, kKick, c4, iKick, 50);
            // In bars 1 and 3, an extra quiet kick falls on row 3, the sixteenth just before the
            // row-4 snare.
            if (bar == 1 || bar == 3) put_note(p, b + 3, kKick, c4, iKick, 44);  // a push into the snare
            put_note(p, b + 4, kSnare, c4, iSnare, 60);
            put_note(p, b + 12, kSnare, c4, iSnare, 60);
            // Quiet ghost snares sit on rows 7 and 15 between the backbeats on rows 4 and 12.
            put_note(p, b + 7, kSnare, c4, iSnare, 14);
            put_note(p, b + 15, kSnare, c4, iSnare, 18);
            // Hats fall on every second row, or on every row when the drums are driving. The
            // volume is 34 on rows 2, 6, 10 and 14, 16 on odd rows and 24 elsewhere.
            for (int r = 0; r < 16; r += a.drums == kDriving ? 1 : 2)
                put_note(p, b + r, kHat, c4, iHat, r % 4 == 2 ? 34 : r % 2 ? 16 : 24);
            // Overwrites the row-14 closed hat that the loop above just wrote, so each bar ends on
            // an open hat.
            put_note(p, b + 14, kHat, c4, iOpenHat, 26);
            break;
        case kHalfTime:
            put_note(p, b + 0, kKick, c4, iKick, 64);
            put_note(p, b + 11, kKick, c4, iKick, 44);
            put_note(p, b + 8, kSnare, c4, iSnare, 58);
            for (int r = 0; r < 16; r += 4) put_note(p, b + r + 2, kHat, c4, iHat, 26);
            break;
        }
    }
    if (a.crash) put_note(p, 0, kCrash, c4, iCrash, 44);
    if (a.fill) {
        // Clears rows 56..63 of the snare channel first, removing the row-60 backbeat and row-63
        // ghost, and then writes a crescendo from volume 24 at row 56 to 59 at row 63.
        for (int r = 56; r < 64; ++r) {
            p.at(r, kSnare) = {};
            put_note(p, r, kSnare, c4, iSnare, 24 + (r - 56) * 5);
        }
        // The toms share the crash channel. The only crash there sits at row 0, so they do not
        // collide with it.
        put_note(p, 48, kCrash, n("C-4"), iTom, 50);
        put_note(p, 51, kCrash, n("A-3"), iTom, 50);
        put_note(p, 54, kCrash, n("F-3"), iTom, 54);
    }
}

void write_harmony(xm::Pattern& p, const Arrangement& a) {
    for (int bar = 0; bar < 4; ++bar) {
        // a.progression indexes both progressions and figures, so those two tables need the same
        // three-row order.
        const Chord& ch = *progressions[a.progression][bar];
        const int b = bar * 16;
        if (a.pad) {
            const uint8_t pads[3] = {iPadL, iPadC, iPadR};
            // Pads are retriggered at the start of every bar with the chord's three voices, one
            // instrument per channel, panned left, centre and right.
            for (int v = 0; v < 3; ++v) put_note(p, b, kPad0 + v, ch.voices[v], pads[v], 28);
        }
        if (a.bass) {
            const uint8_t root = ch.bass;
            if (a.drums == kHalfTime) {
                put_note(p, b, kBass, root, iBass, 56);
                put_off(p, b + 7, kBass);
                put_note(p, b + 8, kBass, root, iBass, 48);
                put_note(p, b + 12, kBass, static_cast<uint8_t>(root + 12), iBass, 40);
                put_off(p, b + 15, kBass);
            } else {
                // Steps are semitones above the root. For an A minor bar the notes are A-2 at row
                // 0, A-2 at 3, A-3 at 6, A-2 at 8, A-2 at 11 and E-3 at 14. The key-off after row
                // 14 lands on row 16, where the next bar's note replaces it. In the last bar it
                // falls on row 64 and is dropped.
                const struct { int row, step, len, vol; } line[] = {
                    {0, 0, 2, 60}, {3, 0, 2, 50}, {6, 12, 1, 46}, {8, 0, 2, 56}, {11, 0, 2, 48}, {14, 7, 2, 46}};
                for (auto& s : line) {
                    put_note(p, b + s.row, kBass, static_cast<uint8_t>(root + s.step), iBass, s.vol);
                    put_off(p, b + s.row + s.len, kBass);
                }
            }
        }
        if (a.arp) {
            const uint8_t tones[4] = {static_cast<uint8_t>(ch.voices[0] + 12), static_cast<uint8_t>(ch.voices[1] + 12),
                                      static_cast<uint8_t>(ch.voices[2] + 12), static_cast<uint8_t>(ch.voices[0] + 24)};
            // Rising and falling figures in eighths; sixteenths where the drums drive.
            static const int figures[3][8] = {{0, 1, 2, 3, 2, 1, 2, 3}, {3, 2, 1, 0, 1, 2, 0, 2}, {0, 2, 1, 3, 0, 2, 3, 1}};
            const int* order = figures[a.progression];
            const int step = a.drums == kDriving ? 1 : 2;
            // With step 2 there are eight notes per bar, and with step 1 there are sixteen, which
            // play the eight-step figure twice through k % 8. The volumes alternate 24 and 16.
            for (int k = 0; k * step < 16; ++k)
                put_note(p, b + k * step, kArp, tones[order[k % 8]], iPluck, k % 2 ? 16 : 24);
        }
    }
    if (a.lead) {
        for (const MelodyNote& m : *a.lead) {
            put_note(p, m.row, kLead, n(m.name), iLead, 32);
            put_off(p, m.row + m.length, kLead);
        }
    }
}

// Position 0: the chords swell in over six bars, the arpeggio joins and a reversed cymbal
// leads into position 1.
xm::Pattern intro_pattern() {
    // Six bars fill the 96 rows.
    xm::Pattern p(96, kChannels);
    const Chord* chords[6] = {&Am, &Am, &F, &F, &C, &G};
    const uint8_t pads[3] = {iPadL, iPadC, iPadR};
    for (int bar = 0; bar < 6; ++bar) {
        const int b = bar * 16;
        for (int v = 0; v < 3; ++v) put_note(p, b, kPad0 + v, chords[bar]->voices[v], pads[v], 8 + bar * 3);
        // These cells set only the volume column, with no new note, so the ringing pad chord grows
        // louder inside the bar. In bar 5 it reads 23, 24, 25 and 26 on rows 80, 84, 88 and 92.
        for (int r = 4; r < 16; r += 4)
            for (int v = 0; v < 3; ++v) p.at(b + r, kPad0 + v).volume = xm::set_volume(8 + bar * 3 + r / 4);
        if (bar >= 3) {
            const Chord& ch = *chords[bar];
            // The arpeggio starts in bar 3 at row 48, with eight eighth notes per bar cycling
            // through the chord tones an octave up. Its volume rises from 8 up to 25 at the last
            // note of bar 5.
            for (int k = 0; k < 8; ++k)
                put_note(p, b + 2 * k, kArp, static_cast<uint8_t>(ch.voices[k % 3] + 12), iPluck, 8 + (bar - 3) * 5 + k);
        }
    }
    put_note(p, 0, kBass, n("A-2"), iBass, 30);
    put_off(p, 30, kBass);
    // From row 67 the swell has 29 rows left in the pattern, about 2.5 s at the header's tempo,
    // for its rising noise before position 1 begins.
    put_note(p, 67, kCrash, n("C-4"), iSwell, 40);
    return p;
}

// Position 79: the last chord rings out and fades by row 60; the module ends after row 63.
xm::Pattern ending_pattern() {
    xm::Pattern p(64, kChannels);
    const uint8_t c4 = n("C-4");
    put_note(p, 0, kKick, c4, iKick, 64);
    put_note(p, 0, kCrash, c4, iCrash, 52);
    put_note(p, 0, kBass, Am.bass, iBass, 60);
    const uint8_t pads[3] = {iPadL, iPadC, iPadR};
    for (int v = 0; v < 3; ++v) put_note(p, 0, kPad0 + v, Am.voices[v], pads[v], 26);
    put_note(p, 0, kLead, n("A-5"), iLead, 36);
    // The volume is set every four rows with integer division. The pads fall from 26 at row 4 to
    // 13 at row 32 and 0 at row 60. The bass drops faster: 60 at row 4 and 0 from row 48 on.
    for (int r = 4; r <= 60; r += 4) {
        const int fade = 26 * (60 - r) / 56;
        for (int v = 0; v < 3; ++v) p.at(r, kPad0 + v).volume = xm::set_volume(fade);
        p.at(r, kLead).volume = xm::set_volume(36 * (60 - r) / 56);
        p.at(r, kBass).volume = xm::set_volume(60 * (48 - r > 0 ? 48 - r : 0) / 44);
    }
    // The key-offs at row 62 end the sustained notes; the kick and crash rows take no key-off.
    for (int ch : {kBass, kPad0, kPad1, kPad2, kLead}) put_off(p, 62, ch);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Sync values (see the placement plan at the top)

void place_sync(std::vector<xm::Pattern>& pats) {
    // pats.at throws if a position is out of range. Each position maps straight to its pattern
    // index because compose builds one pattern per position in order.
    auto at = [&](int pos, int row, uint8_t v) { put_sync(pats.at(static_cast<size_t>(pos)), row, v); };

    at(6, 32, 0x05);
    at(6, 48, 0x03);
    for (int pos = 7; pos <= 10; ++pos) {
        // Row 0 ends up with 0x04 in kSync0 and 0x95 in kSync1. Row 32 does the same with 0x02 and
        // 0x95.
        at(pos, 0, 0x04);
        at(pos, 32, 0x02);
        for (int row : {0, 16, 32, 48}) at(pos, row, 0x95);
    }
    for (int pos = 11; pos <= 18; ++pos)
        for (int row : {0, 16, 32, 48})
            if (!(pos == 15 && row == 0)) at(pos, row, 0x10);
    at(15, 0, 0x05);
    at(17, 0, 0x03);
    at(19, 0, 0x05);
    at(19, 32, 0x02);
    at(20, 0, 0x04);
    at(20, 32, 0x02);
    for (int pos = 21; pos <= 24; ++pos)
        for (int k = 0; k < 8; ++k) at(pos, 4 + 8 * k, static_cast<uint8_t>(0x91 + k % 4));
    for (int pos = 25; pos <= 28; ++pos) {
        at(pos, 0, 0xA0);
        at(pos, 32, 0xA1);
    }
    // These rows already hold A0 and A1, so 0x05 and 0x03 go to kSync1, which fills both sync
    // slots.
    at(28, 0, 0x05);
    at(28, 32, 0x03);
    for (int pos = 29; pos <= 32; ++pos) {
        at(pos, 0, 0x15);
        at(pos, 30, 0x16);
        at(pos, 32, 0x15);
        at(pos, 62, 0x16);
    }
    for (int pos = 33; pos <= 36; ++pos) at(pos, 0, pos == 33 ? 0x05 : 0x03);
    at(37, 0, 0x05);
    at(37, 32, 0x02);
    at(38, 0, 0x03);
    at(38, 32, 0x01);
    for (int pos = 39; pos <= 42; ++pos) {
        at(pos, 0, 0x86);
        for (int row : {16, 32, 48}) at(pos, row, 0x80);
        for (int row : {12, 28, 44, 60}) at(pos, row, 0x85);
    }
    for (int pos = 45; pos <= 46; ++pos)
        for (int row : {0, 16, 32, 48}) at(pos, row, 0x40);
    for (int pos = 47; pos <= 54; ++pos) {
        at(pos, 0, pos == 47 ? 0x05 : 0x04);
        at(pos, 16, 0x11);
        at(pos, 48, 0x11);
    }
    at(55, 0, 0x05);
    at(55, 32, 0x02);
    at(56, 0, 0x03);
    at(56, 32, 0x01);
    for (int pos = 57; pos <= 64; ++pos) {
        // set only chooses the branch below. The letters go out as their character codes, such as
        // 'b' on row 0.
        const int set = (pos == 58 || pos == 62) ? 6 : (pos == 59 || pos == 63) ? 8 : 3;
        if (set == 3) {
            at(pos, 0, 'b');
            for (int row : {16, 32, 48}) at(pos, row, 'c');
        } else if (set == 6) {
            at(pos, 0, 'e');
            for (int row = 12; row <= 52; row += 8) at(pos, row, 'f');
        } else {
            at(pos, 0, 'g');
            for (int row = 4; row <= 60; row += 8) at(pos, row, 'h');
        }
    }
    for (int pos = 61; pos <= 64; ++pos) {
        // Rows 0 and 32 of positions 61 to 64 already hold a counter value, so 0x12 takes the
        // second sync slot.
        at(pos, 0, 0x12);
        at(pos, 32, 0x12);
    }
    for (int pos = 65; pos <= 72; ++pos) {
        at(pos, 0, pos == 65 ? 0x05 : 0x02);
        at(pos, 32, 0x01);
    }
    for (int pos = 73; pos <= 78; ++pos) {
        at(pos, 0, pos == 73 ? 0x05 : 0x04);
        at(pos, 32, 0x02);
    }
    at(78, 48, 0x03);
}

// Patterns are pushed in order 0..79, so the order list can be the identity. place_sync runs only
// after all 80 patterns exist, because it indexes them by position.
xm::Module compose() {
    xm::Module m;
    m.name = "quendral";
    m.channels = kChannels;
    m.speed = 6;
    m.bpm = 172;
    m.instruments = make_instruments();
    m.patterns.push_back(intro_pattern());
    for (int pos = 1; pos < 79; ++pos) {
        xm::Pattern p(64, kChannels);
        const Arrangement a = arrangement(pos);
        write_drums(p, a);
        write_harmony(p, a);
        m.patterns.push_back(p);
    }
    m.patterns.push_back(ending_pattern());
    place_sync(m.patterns);
    for (int pos = 0; pos < 80; ++pos) m.orders.push_back(static_cast<uint8_t>(pos));
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_quendral_xm OUTPUT\n");
        return 2;
    }
    try {
        // Any exception from composing, such as a third sync value in a row, is caught below. It
        // exits with status 1 and writes nothing, while a wrong argument count exits with 2.
        return write_output("gen_quendral_xm", argv[1], xm::serialise(compose()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_quendral_xm: %s\n", e.what());
        return 1;
    }
}
