// The show's script: which part runs at each step of the music and with which parameters.
//
// Rows 0..268 hold the show, rows 269..524 hold `synckeep` everywhere. The table is built once
// from the part sequence below and a parameter recipe per part; `synckeep` appears only in the
// parameter fields that a part integrates itself (angles, scales), so that a row inside a group
// changes the speeds without making the motion jump.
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

// Crossfader fields: from palette `from` to palette `to` at `speed` per framestep.
void fade(syncrow& r, int from, int to, int speed) {
  r[kFadeSource] = from;
  r[kFadeTarget] = to;
  r[kFadeSpeed] = speed;
}

// k: the row's index in its group; n: the group's length; g: how many earlier groups ran the
// same part (so a part's second run differs from its first).
void recipe(syncrow& r, int part, int k, int n, int g) {
  r[kPartnum] = part;
  switch (part) {
    case 1:  // merc: morph shape, drop count and light through the byte registers
      r[1] = 1 + (k % 4);
      r[2] = 0;
      r[3] = 32 + 8 * (k % 8);
      r[4] = 16 * (k % 4);
      r[5] = 64;
      r[6] = 4 * (k % 16);
      r[7] = 8 * (k % 8);
      if (k == 0) {
        r[1] = 1;
        r[3] = r[4] = r[5] = r[6] = r[7] = 0;
        fade(r, 23, 0, 10);
      } else {
        fade(r, 23, 0, 10);
      }
      break;
    case 2:  // mercury: drop strength and lighting scale
      r[1] = g == 0 ? -8 : 2;
      r[2] = g == 0 ? 4096 : 2048;
      fade(r, 10, 10, 0);
      break;
    case 3:  // hex: the automaton's seeding pattern
      r[1] = k % 4;
      fade(r, 7, 20, 4);
      break;
    case 4:  // hexfire: burning pattern
      r[1] = (k + g) % 4;
      fade(r, 7, 17 + (g % 3), 4);
      break;
    case 5:
    case 6:
    case 7:  // voxel flights: speed, height, turn and tilt as bytes
      r[1] = 1 + ((k + part) % 3);
      r[2] = 64 + 16 * (k % 4);
      r[3] = k % 2 == 0 ? 0 : -12 + (k % 25);
      r[4] = 8 * (k % 6);
      fade(r, 7, part == 5 ? 13 : part == 6 ? 18 : 14, 3);
      break;
    case 8:  // rotator: zoom, turn speed, scroll speeds as bytes
      r[1] = 2 + (k % 4);
      r[2] = 1 + (k % 3);
      r[3] = 1;
      r[4] = k % 2;
      fade(r, 7, 8, 0);
      break;
    case 9:  // pic: which picture
      r[1] = g % 4;
      fade(r, 7, 7, 0);
      break;
    case 10:  // blank: fade to black
      fade(r, 10, 7, 6);
      break;
    case 11: {  // gouraud: scene, object, scales, angles, position, drawing mode
      const bool first_half = g == 0;
      r[1] = 0;
      r[2] = first_half ? 3 + (k * 2 / n) : (k * 4 / n == 0 ? 1 : k * 4 / n == 1 ? 2 : k * 4 / n == 2 ? 0 : 5);
      if (!first_half && r[2] == 5) r[1] = 1;
      r[3] = first_half ? (k % 2 ? 990 : 1) : 300 + 50 * k;
      r[4] = r[3];
      r[5] = first_half ? r[3] : 150 + 30 * (k % 10);
      r[6] = first_half && k % 2 == 0 ? 16 : 0;
      r[7] = r[6];
      r[8] = r[6];
      r[9] = k == 0 ? -24 : synckeep;
      r[10] = k == 0 ? 128 : synckeep;
      r[11] = k == 0 ? -64 : synckeep;
      r[12] = 1 + (k % 4);
      r[13] = 2 - (k % 3);
      r[14] = k % 2;
      r[16] = 160;
      r[17] = first_half ? 100 : (k % 2 ? -80 : 300);
      r[18] = 0;
      r[19] = first_half ? 0 : (k % 2 ? 4 : -4);
      r[20] = first_half ? 1 : 2 + (k % 2);
      fade(r, 7, 11 + (g % 2), 5);
      break;
    }
    case 12:  // trala: runs its own timeline
      fade(r, 7, 0, 0);
      break;
    case 13:  // vecplot: cloud shape and rotation
      for (int f = 1; f <= 16; ++f) r[f] = (f * 7 + k) % 16;
      fade(r, 7, 16, 4);
      break;
    case 15:  // sinmerc: wave amplitudes and speeds
      for (int f = 1; f <= 15; ++f) r[f] = (f * 3 + k) % 32;
      fade(r, 7, 15, 4);
      break;
    case 21:  // end of show
      break;
    default:
      break;
  }
}

std::array<syncrow, kSyncRows> build() {
  std::array<syncrow, kSyncRows> t{};
  int runs[32] = {};
  for (const Group& grp : kSequence) {
    const int n = grp.last - grp.first + 1;
    for (int row = grp.first; row <= grp.last; ++row) {
      syncrow r{};
      if (row > 0) recipe(r, grp.part, row - grp.first, n, runs[grp.part]);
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
