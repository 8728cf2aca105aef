// The script table and the staging machinery between the music and the parts.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "modshow/kernel/sync.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

TEST(SyncTab, FollowsTheScriptRules) {
  const auto& t = sync_tab;
  for (int f = 0; f < kSyncFields; ++f) EXPECT_EQ(t[0][f], 0) << "row 0 field " << f;

  // Part of every row, from the script's group list.
  const std::map<int, int> starts = {
      {0, 0},    {1, 2},    {2, 10},   {3, 9},    {4, 10},   {5, 9},    {6, 10},   {7, 9},
      {8, 10},   {9, 4},    {13, 5},   {17, 6},   {33, 11},  {66, 10},  {67, 7},   {84, 13},
      {85, 7},   {93, 10},  {94, 12},  {95, 4},   {111, 15}, {127, 1},  {143, 4},  {146, 8},
      {158, 10}, {160, 5},  {168, 9},  {169, 10}, {170, 3},  {200, 10}, {212, 11}, {262, 10},
      {263, 2},  {264, 10}, {266, 11}, {267, 10}, {268, 21}};
  int part = 0;
  for (int row = 0; row <= 268; ++row) {
    if (auto it = starts.find(row); it != starts.end()) part = it->second;
    EXPECT_EQ(t[row][0], part) << "row " << row;
  }

  const syncrow row1 = {2, -8, 4096, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0};
  EXPECT_EQ(t[1], row1);
  const syncrow row127 = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 23, 0, 10};
  EXPECT_EQ(t[127], row127);
  syncrow row268{};
  row268[0] = 21;
  EXPECT_EQ(t[268], row268);
  for (int row = 269; row < kSyncRows; ++row)
    for (int f = 0; f < kSyncFields; ++f) ASSERT_EQ(t[row][f], synckeep) << row << "/" << f;

  // Each field within its range; `synckeep` only where the script may hold it.
  const std::int32_t lo[kSyncFields] = {0,   -8,   0,  -12, 0,    0,    -120, -120,
                                        -120, -64, 0,  -64, -2,   -4,   -256, -256,
                                        0,   -80,  -1, -4,  0,    0,    0,    -10};
  const std::int32_t hi[kSyncFields] = {21,  29,  4096, 6000,  6000,  2400, 64,  96,
                                        128, 160, 192,  224,   32768, 16384, 256, 256,
                                        160, 300, 1,    8,     3,     23,   23,  20};
  const bool keep_allowed[kSyncFields] = {false, true,  false, true,  true,  true,
                                          false, false, false, true,  true,  true,
                                          true,  true,  true,  true,  true,  true,
                                          false, false, false, false, false, false};
  for (int row = 0; row <= 268; ++row)
    for (int f = 0; f < kSyncFields; ++f) {
      const std::int32_t v = t[row][f];
      if (v == synckeep) {
        EXPECT_TRUE(keep_allowed[f]) << "synckeep in row " << row << " field " << f;
        continue;
      }
      EXPECT_GE(v, lo[f]) << "row " << row << " field " << f;
      EXPECT_LE(v, hi[f]) << "row " << row << " field " << f;
    }
}

// What each part reads from its fields, checked over every row that selects it.
TEST(SyncTab, GivesEachPartValuesItsEffectCanUse) {
  const auto& t = sync_tab;
  auto in = [](std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; };
  auto one_of = [](std::int32_t v, std::initializer_list<std::int32_t> set) {
    for (std::int32_t s : set)
      if (v == s) return true;
    return false;
  };
  // Extent of each object of the object part, per axis, in model units.
  const double extent[6][3] = {{502, 293, 1977}, {20337, 20337, 20337}, {4317, 4317, 4317},
                               {512, 640, 128},  {640, 640, 128},       {111, 130, 256}};
  bool greets = false;
  for (int row = 1; row <= 267; ++row) {
    const syncrow& r = t[row];
    const bool first = t[row - 1][0] != r[0];  // the row that starts a run of the part
    SCOPED_TRACE("row " + std::to_string(row));
    switch (r[0]) {
      case 1:  // merc: turn speeds 0 or 1, both key shapes the cube, no morph
        for (int f = 1; f <= 3; ++f) EXPECT_TRUE(one_of(r[f], {0, 1})) << f;
        for (int f = 4; f <= 7; ++f) EXPECT_EQ(r[f], 0) << f;
        [[fallthrough]];
      case 2:
      case 15:  // the drop parts fade only between the ramp palettes
        EXPECT_TRUE(one_of(r[21], {0, 3, 4, 10, 23})) << r[21];
        EXPECT_TRUE(one_of(r[22], {0, 3, 4, 10, 23})) << r[22];
        if (r[0] == 15) {
          for (int f = 4; f <= 11; ++f) {
            if (r[f] != synckeep) {
              EXPECT_TRUE(in(r[f], -128, 255)) << "phase " << f;
            }
          }
          EXPECT_NE(r[1], 0);
          EXPECT_NE(r[2], 0);
        }
        break;
      case 3:  // hex: the 30 start patterns in turn
        EXPECT_EQ(r[1], row - 170);
        break;
      case 4:  // hexfire: patterns 0..4, the fire palettes
        EXPECT_TRUE(in(r[1], 0, 4));
        EXPECT_TRUE(in(r[21], 17, 22));
        EXPECT_TRUE(in(r[22], 17, 22));
        break;
      case 5:
      case 6:
      case 7:  // voxel flights: a few cells and table steps per move, an eye height in a byte
        EXPECT_TRUE(in(r[1], 0, 4));
        EXPECT_TRUE(in(r[2], 0, 4));
        EXPECT_TRUE(in(r[3], -4, 4));
        EXPECT_TRUE(in(r[4], 0, 255));
        break;
      case 8:  // rotator: scroll and turn speeds, picture 0
        EXPECT_TRUE(in(r[1], 2, 5));
        EXPECT_TRUE(in(r[2], 0, 6));
        EXPECT_TRUE(in(r[3], -12, 2));
        EXPECT_EQ(r[4], 0);
        break;
      case 9:
        greets |= !in(r[1], 0, 3);
        break;
      case 11: {  // gouraud
        EXPECT_TRUE(in(r[1], 0, 1));
        ASSERT_TRUE(in(r[2], 0, 5));
        EXPECT_TRUE(in(r[20], 0, 3));
        EXPECT_EQ(r[16], 160);
        EXPECT_EQ(r[18], 0);
        if (first) {
          for (int f = 9; f <= 11; ++f) EXPECT_NE(r[f], synckeep) << "a run starts its angles";
        }
        // The object stays within the 320 columns around column 160 for as long as the row
        // can last: about 200 framesteps for a run's first row, 40 for the others.
        const double steps = first ? 210 : 40;
        double sq = 0;
        for (int a = 0; a < 3; ++a) {
          ASSERT_NE(r[3 + a], synckeep);
          const double s = r[3 + a] + steps * r[6 + a];
          sq += (extent[r[2]][a] * s) * (extent[r[2]][a] * s);
        }
        EXPECT_LE(std::sqrt(sq) / 8192, 159.0) << "object " << r[2];
        break;
      }
      case 13: {  // vecplot: the cloud that grows from the middle of the screen
        const syncrow want = {13, 20, 20, 20, 1, 1, 1, 0, 0, 0, 4, -3,
                              2,  160, 100, 0, 0, 0, 0, 0, 0, 7, 7, 0};
        EXPECT_EQ(r, want);
        break;
      }
      default:
        break;
    }
  }
  EXPECT_TRUE(greets) << "the greets picture is shown";
}

// Staging and applying, as a table of scripted steps against a small machine.
TEST(SyncMachinery, StagingAndApplyingCases) {
  vpc::Machine m;
  struct Case {
    const char* what;
    std::vector<std::int8_t> steps;  // synccmd calls before the apply
    bool use_s2o;
    std::int32_t want_pos;
    std::int32_t want_part;
  };
  const Case cases[] = {
      {"one step", {1}, false, 1, 2},
      {"two rows before one apply", {1, 1}, false, 2, 10},
      {"a step below 0 stages row 0", {-5}, false, 0, 0},
      {"a step past the table stays on its last row", {127, 127, 127, 127, 127}, false, 524, 0},
  };
  for (const Case& c : cases) {
    reset_sync();
    for (std::int8_t s : c.steps) synccmd(s);
    c.use_s2o ? s2o() : getsync();
    EXPECT_EQ(sync_pos, c.want_pos) << c.what;
    EXPECT_EQ(partnum(), c.want_part) << c.what;
    EXPECT_EQ(syncrdy, 0) << c.what;
    EXPECT_TRUE(vpc::interrupts_enabled()) << c.what;
  }
}

// Step 0 stages the current row again: a part that changed a live field gets the row's value
// back at the next apply, and a field the row keeps stays as the part left it.
TEST(SyncMachinery, StepZeroRestagesTheCurrentRow) {
  vpc::Machine m;
  for (const bool use_s2o : {false, true}) {
    reset_sync();
    synccmd(1);
    getsync();
    ASSERT_EQ(sync_pos, 1);
    ASSERT_EQ(partnum(), 2);
    const syncrow applied = sync;
    for (std::int32_t& f : sync) f = 12345;
    synccmd(0);
    EXPECT_EQ(syncrdy, 1);
    use_s2o ? s2o() : getsync();
    EXPECT_EQ(sync_pos, 1);
    EXPECT_EQ(syncrdy, 0);
    for (int k = 0; k < kSyncFields; ++k) {
      const bool kept = sync_tab[1][k] == synckeep;
      EXPECT_EQ(sync[k], kept ? 12345 : applied[k]) << "field " << k << (use_s2o ? " (s2o)" : "");
    }
  }
}

TEST(SyncMachinery, FieldsOfTheFirstOfTwoStagedRowsStayInSyncroOnly) {
  vpc::Machine m;
  reset_sync();
  // Row 111 starts sinmerc and sets the second drop's phase; row 112 keeps it (synckeep).
  ASSERT_NE(sync_tab[111][5], 0);
  ASSERT_NE(sync_tab[111][5], synckeep);
  ASSERT_EQ(sync_tab[112][5], synckeep);
  sync_pos = 110;
  synccmd(1);
  synccmd(1);
  EXPECT_EQ(syncce[5], 0);
  EXPECT_EQ(syncce[6], 1);
  getsync();
  EXPECT_EQ(sync[5], 0) << "the second row's flags decide what reaches sync";
  EXPECT_EQ(sync[6], sync_tab[112][6]);
  EXPECT_EQ(syncro[5], sync_tab[111][5]);
  s2o();
  EXPECT_EQ(sd_regs[5], static_cast<std::uint8_t>(sync_tab[111][5])) << "sd_regs does see it";
}

TEST(SyncMachinery, AStepOfZeroOverridesWhatAPartIntegrated) {
  vpc::Machine m;
  reset_sync();
  sync_pos = 83;
  synccmd(1);  // vecplot's row
  getsync();
  sync[1] += 40;  // the part grows its scale
  sync[13] += 7;
  synccmd(0);
  EXPECT_EQ(sync_pos, 84);
  getsync();
  EXPECT_EQ(sync[1], sync_tab[84][1]);
  EXPECT_EQ(sync[13], sync_tab[84][13]);
}

TEST(SyncMachinery, RowsPastTheShowChangeNothing) {
  vpc::Machine m;
  reset_sync();
  sync_pos = 267;
  synccmd(1);
  getsync();
  const syncrow before = sync;
  synccmd(5);  // row 273: all synckeep
  for (int f = 0; f < kSyncFields; ++f) EXPECT_EQ(syncce[f], 0);
  EXPECT_EQ(syncrdy, 1);
  getsync();
  EXPECT_EQ(sync, before);
}

TEST(SyncMachinery, S2oRefreshesSdRegsWithoutAStagedRow) {
  vpc::Machine m;
  reset_sync();
  sync_pos = 126;
  synccmd(1);  // merc
  s2o();
  sd_regs[6] = 99;  // a part writing its own byte
  s2o();
  EXPECT_EQ(sd_regs[6], static_cast<std::uint8_t>(syncro[6]));
  EXPECT_EQ(sd_regs[1], 1);
}

}  // namespace
}  // namespace modshow
