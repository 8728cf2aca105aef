// The show's script: which part runs at each step of the music and with which parameters.
//
// Rows 0..268 hold the show, rows 269..524 hold `synckeep` everywhere. The table is built once
// from the part sequence below and a parameter recipe per part. The music gives a part's first
// row a few seconds and each further row of a group about half a second, so a velocity on a
// first row runs for up to about 200 framesteps and one on a later row for about 35; the values
// keep every motion on the screen for that long. `synckeep` appears only in fields that a part
// integrates itself (angles, phases, amplitudes), so that a row inside a group can change the
// speeds without making the motion jump.
#include <array>

#include "modshow/kernel/sync.h"

namespace modshow {

namespace {

struct Group {
  int first, last, part;
};

// The part each row selects; consecutive rows of one group drive one run of that part.
constexpr Group kSequence[] = {
    {0, 0, 0},       {1, 1, 2},       {2, 2, 10},      {3, 3, 9},       {4, 4, 10},
    {5, 5, 9},       {6, 6, 10},      {7, 7, 9},       {8, 8, 10},      {9, 12, 4},
    {13, 16, 5},     {17, 32, 6},     {33, 65, 11},    {66, 66, 10},    {67, 83, 7},
    {84, 84, 13},    {85, 92, 7},     {93, 93, 10},    {94, 94, 12},    {95, 110, 4},
    {111, 126, 15},  {127, 142, 1},   {143, 145, 4},   {146, 157, 8},   {158, 159, 10},
    {160, 167, 5},   {168, 168, 9},   {169, 169, 10},  {170, 199, 3},   {200, 211, 10},
    {212, 261, 11},  {262, 262, 10},  {263, 263, 2},   {264, 265, 10},  {266, 266, 11},
    {267, 267, 10},  {268, 268, 21},
};

// Palette numbers of the crossfader.
constexpr int kBlack = 7, kWhite = 8, kGreenWash = 9, kGrey = 10, kPale = 23;

// Crossfader fields: from palette `from` to palette `to` at `speed` per framestep. A row that
// keeps the running fade's source continues it; a new source restarts it from position 0, so a
// chain of fades names the previous target as the next source and runs fast enough (speed 4
// or more) to arrive within a half-second row.
void fade(syncrow& r, int from, int to, int speed) {
  r[kFadeSource] = from;
  r[kFadeTarget] = to;
  r[kFadeSpeed] = speed;
}

// A part that does not run the fader still sets its fields: a black, still fade.
void nofade(syncrow& r) { fade(r, kBlack, kBlack, 0); }

// Where a chained fade stands at row k of a group: the palettes `chain` are visited in turn,
// moving on every `every` rows.
void chained(syncrow& r, const int* chain, int len, int k, int every, int first_speed,
             int speed) {
  const int step = k / every;
  if (step == 0) {
    fade(r, chain[0], chain[1 % len], first_speed);
  } else {
    fade(r, chain[step % len], chain[(step + 1) % len], speed);
  }
}

// mercury (2): field 2 is the second drop's offset from the first in sixteenths of a byte and
// field 1 its speed; the drop parts use the ramp palettes 0, 3, 4, 10 and 23.
void mercury(syncrow& r, int g) {
  r[1] = -8;
  r[2] = g == 0 ? 4096 : 2048;  // 128 or 64 columns right of the first drop, sliding left
  if (g == 0) {
    fade(r, kGrey, kGrey, 0);
  } else {
    fade(r, kPale, kGrey, 4);
  }
}

// merc (1): rotation speeds 0 or 1 about the three axes through the byte registers, both key
// shapes the cube, no morph; row 127 starts it with a fade from pale to the grey ramp.
void merc(syncrow& r, int k) {
  static constexpr int kTurns[8][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1},
                                       {1, 0, 1}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}};
  r[1] = kTurns[k % 8][0];
  r[2] = kTurns[k % 8][1];
  r[3] = kTurns[k % 8][2];
  static constexpr int kChain[] = {kPale, 0, 3, 4, 0};
  if (k == 0) {
    fade(r, kPale, 0, 10);
  } else {
    chained(r, kChain, 5, k, 4, 10, 6);
  }
}

// sinmerc (15): eight drops on a Lissajous path. Field 1 and 2 are the path's frequencies,
// field 3 the phase speed, fields 4..11 the drops' phases (negative: off), fields 12 and 13
// the amplitudes (32768 is 63 columns, 16384 is 63 rows) and 14, 15 their speeds. The first
// row starts all eight drops stacked in the middle and spreads them out; later rows keep the
// running phases and amplitudes of drops 1, 2, 6, 7, 8 and switch drops 3..5 off and on again.
void sinmerc(syncrow& r, int k) {
  static constexpr int kFreq[4][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 2}};
  r[1] = kFreq[(k / 4) % 4][0];
  r[2] = kFreq[(k / 4) % 4][1];
  r[3] = k % 2 == 0 ? 1 : 2;
  if (k == 0) {
    for (int d = 0; d < 8; ++d) r[4 + d] = 32 * d;
    r[12] = 0;
    r[13] = 0;
    r[14] = 240;  // about 32768 after the row's 135 framesteps
    r[15] = 120;
  } else {
    for (int f : {4, 5, 9, 10, 11, 12, 13}) r[f] = synckeep;
    const bool off = k % 2 == 1;
    r[6] = off ? -120 : 64;
    r[7] = off ? -120 : 96;
    r[8] = off ? -120 : 128;
    if (k == 1) {  // the spread is complete: hold the amplitudes from here on
      r[12] = 32768;
      r[13] = 16384;
    }
    r[14] = 0;
    r[15] = 0;
  }
  static constexpr int kChain[] = {kPale, 0, 3, 4, kGrey};
  chained(r, kChain, 5, k, 4, 4, 6);
}

// hex (3): start pattern k of 30, one per row.
void hex(syncrow& r, int k) {
  r[1] = k;
  nofade(r);
}

// hexfire (4): start patterns 0..4 and the fire palettes 17..22: the run starts on one fire
// palette drifting slowly into the next, and from its fifth row on moves through the others,
// one every four rows.
void hexfire(syncrow& r, int k, int g) {
  r[1] = (k + 2 * g) % 5;
  static constexpr int kFire[] = {17, 18, 19, 21, 22};
  const int step = k < 4 ? 0 : 1 + (k - 4) / 4;
  fade(r, kFire[(g + step) % 5], kFire[(g + step + 1) % 5], step == 0 ? 1 : 6);
}

// voxel flights (5, 6, 7) through the byte registers: field 1 and 2 are the camera's steps in
// map cells per move, field 3 its turn per move (negative turns back), field 4 the eye height
// it sinks or rises to, less 100, in eighths of a landscape height. The generated landscape
// lies between heights 1100 and 2043, so the ground keeps the eye at 222..319 (median 317):
// targets of 290..300 skim the ground, rising over the ridges and sinking into the valleys,
// and targets of 315..355 climb above it and look further over the land.
void voxel(syncrow& r, int part, int k, int g) {
  static constexpr int kFly[8][4] = {{1, 2, 0, 230}, {2, 1, 1, 200}, {2, 2, 0, 250},
                                     {1, 3, -1, 215}, {3, 1, 0, 255}, {2, 2, 2, 190},
                                     {1, 2, -2, 245}, {3, 2, 1, 225}};
  const int* f = kFly[(k + 3 * g + part) % 8];
  r[1] = f[0];
  r[2] = f[1];
  r[3] = f[2];
  r[4] = f[3];
  // Landscape colours: the blue-to-white gradients for the flight, the warm gradients for the
  // fire, the cyan ones for the smoke; each run fades in from black.
  const int a = part == 5 ? 13 : part == 6 ? 11 : 15;
  if (k < 4) {
    fade(r, kBlack, a, 2);
  } else {
    const int chain[] = {a, a + 1};
    chained(r, chain, 2, k - 4, 4, 6, 6);
  }
}

// rotator (8) through the byte registers: horizontal and vertical scroll and turn speeds per
// framestep, picture 0.
void rotator(syncrow& r, int k) {
  static constexpr int kTurn[] = {1, 2, -1, -2, 0, -4, -8, -12, 2, 1, -1, 0};
  r[1] = 2 + k % 4;
  r[2] = k % 7;
  r[3] = kTurn[k % 12];
  r[4] = 0;
  nofade(r);
}

// pic (9): pictures 1, 2, 3 in the opening, the greets picture (any other number) later.
void pic(syncrow& r, int g) {
  r[1] = g < 3 ? g + 1 : 4;
  nofade(r);
}

// blank (10): the cleared screen shows colour 0 only, so its fades are flashes and washes of
// that colour: white flashes between pictures, a run of colour washes (rows 200..211), black
// pauses elsewhere, and a slow fade out before the end.
void blank(syncrow& r, int row, int k) {
  switch (row) {
    case 2: case 4: case 6: case 8: case 93: case 169: case 264:
      fade(r, kWhite, kBlack, 4);
      return;
    case 158: case 159:
      fade(r, kPale, kBlack, 2);
      return;
    case 267:
      fade(r, kPale, kBlack, 1);
      return;
    default:
      break;
  }
  if (row >= 200 && row <= 211) {
    static constexpr int kWash[] = {kWhite, kGreenWash, 11, 13, kPale, 12, 14, kGreenWash,
                                    kWhite, 13, 11, kBlack, kBlack};
    fade(r, kWash[k], kWash[k + 1], k == 11 ? 0 : 6);
    return;
  }
  nofade(r);
}

// vecplot (13): scales 20 growing by 1 per frame, angles 0 turning by 4, -3 and 2 per frame,
// centred at column 160, row 100; the cloud fills the screen's height after about 200 frames.
void vecplot(syncrow& r) {
  r[1] = r[2] = r[3] = 20;
  r[4] = r[5] = r[6] = 1;
  r[7] = r[8] = r[9] = 0;
  r[10] = 4;
  r[11] = -3;
  r[12] = 2;
  r[13] = 160;
  r[14] = 100;
  r[15] = 0;
  r[16] = 0;
  nofade(r);
}

// gouraud (11): scene (1), object (2), scales (3..5) and their speeds (6..8), angles (9..11)
// and their speeds (12..14), screen position (16, 17) and its speeds (18, 19), drawing mode
// (20). 128 is a model unit per 64 pixels, so an object of extent e at scale s reaches
// e * s / 8192 pixels from its origin: every scale here keeps the object inside the 320
// columns around column 160, including what the scale speeds add during the row.
void gouraud(syncrow& r, int k, int g) {
  auto scale = [&](int s, int sz, int v) {
    r[3] = r[4] = s;
    r[5] = sz;
    r[6] = r[7] = r[8] = v;
  };
  auto angles = [&](int a, int b, int c) {
    r[9] = a;
    r[10] = b;
    r[11] = c;
  };
  auto spin = [&](int a, int b, int c) {
    r[12] = a;
    r[13] = b;
    r[14] = c;
  };
  static constexpr int kSpins[6][3] = {{1, 2, 1}, {2, 1, 0}, {-1, 2, 1},
                                       {1, 3, -1}, {2, 2, 2}, {0, 1, 3}};
  r[15] = 0;
  r[16] = 160;
  r[17] = 100;
  r[18] = 0;
  r[19] = 0;
  // The angles run on from row to row; a group's first row sets them.
  angles(synckeep, synckeep, synckeep);
  const int* s = kSpins[k % 6];
  spin(s[0], s[1], s[2]);
  nofade(r);
  if (g == 0) {
    // The two flat plates in mapped faces over scene 0: every other row a plate at scale 990,
    // between them a plate growing from scale 1 by 16 to 24 per framestep; the first row
    // grows slowly over its few seconds.
    r[1] = 0;
    r[2] = (k / 2) % 2 == 0 ? 3 : 4;
    r[20] = 1;
    if (k == 0) {
      scale(1, 1, 4);
      angles(0, 0, 0);
    } else if (k % 2 == 1) {
      scale(990, 990, 0);
    } else {
      const int v = 16 + (k % 3) * 4;
      scale(1, 1, v);
    }
    return;
  }
  if (g == 2) {
    // The last one: the hand in scene 1, large, turning slowly, its normals mapping the light.
    r[1] = 1;
    r[2] = 5;
    r[20] = 2;
    scale(3000, 1200, 0);
    angles(-24, 128, -64);
    spin(0, 2, 0);
    return;
  }
  // Objects 1, 2, 0 and 5 in turn, in the culled and the ratio-mapped modes.
  r[1] = 0;
  if (k < 12) {
    // Object 1 at scale 36: first turning in the middle, then flying in from above and from
    // below in turn by 4 rows per framestep.
    r[2] = 1;
    r[20] = 2;
    scale(36, 36, 0);
    if (k == 0) {
      angles(0, 64, 0);
    } else {
      r[17] = k % 2 == 1 ? -80 : 300;
      r[19] = k % 2 == 1 ? 4 : -4;
    }
  } else if (k < 24) {
    // Object 2 at scale 140, pulsing: every other row it grows back from 60, culled-mapped
    // while it grows, ratio-mapped (near-flat, the crystals' outline) while it stands.
    r[2] = 2;
    r[20] = k % 2 == 0 ? 3 : 2;
    if (k == 12) angles(32, 0, 0);
    if (k % 2 == 0) {
      scale(140, 140, 0);
    } else {
      scale(60, 60, 2);
    }
  } else if (k < 36) {
    // Object 0 at scale 400, turning by 1 to 4 steps per framestep.
    r[2] = 0;
    r[20] = k % 4 < 2 ? 2 : 3;
    scale(400, 400, 0);
    if (k == 24) angles(0, 0, 0);
    spin(1 + k % 4, 4 - k % 4, 1 + (k / 2) % 2);
  } else {
    // The hand in scene 1, its scale stepping from 300 to 6000 (z from 150 to 2400), the two
    // mapped modes in turn.
    r[1] = 1;
    r[2] = 5;
    r[20] = k % 2 == 0 ? 3 : 2;
    const int step = k - 36;  // 0..13
    const int s = 300 + step * (6000 - 300) / 13;
    scale(s, s * 2 / 5 < 150 ? 150 : s * 2 / 5, 0);
    if (k == 36) angles(-24, 128, -64);
    spin(1, 2, -1);
  }
}

// k: the row's index in its group; g: how many earlier groups ran the same part (so a part's
// second run differs from its first).
void recipe(syncrow& r, int row, int part, int k, int g) {
  r[kPartnum] = part;
  switch (part) {
    case 1: merc(r, k); break;
    case 2: mercury(r, g); break;
    case 3: hex(r, k); break;
    case 4: hexfire(r, k, g); break;
    case 5: case 6: case 7: voxel(r, part, k, g); break;
    case 8: rotator(r, k); break;
    case 9: pic(r, g); break;
    case 10: blank(r, row, k); break;
    case 11: gouraud(r, k, g); break;
    case 12: nofade(r); break;  // trala runs its own timeline
    case 13: vecplot(r); break;
    case 15: sinmerc(r, k); break;
    default: break;  // 21: the end of the show, all else 0
  }
}

std::array<syncrow, kSyncRows> build() {
  std::array<syncrow, kSyncRows> t{};
  int runs[32] = {};
  for (const Group& grp : kSequence) {
    for (int row = grp.first; row <= grp.last; ++row) {
      syncrow r{};
      if (row > 0) recipe(r, row, grp.part, row - grp.first, runs[grp.part]);
      t[static_cast<std::size_t>(row)] = r;
    }
    ++runs[grp.part];
  }
  for (int row = kSyncLastShowRow + 1; row < kSyncRows; ++row)
    t[static_cast<std::size_t>(row)].fill(synckeep);
  return t;
}

const std::array<syncrow, kSyncRows> kTable = build();

}  // namespace

const std::array<syncrow, kSyncRows>& sync_tab = kTable;

}  // namespace modshow
