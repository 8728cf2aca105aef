// The script table and the staging machinery between the music and the parts.
#include <gtest/gtest.h>

#include <map>

#include "modshow/kernel/sync.h"
#include "vpc/core/pc.h"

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
      {"step 0 restages the current row", {0}, true, 0, 0},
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

TEST(SyncMachinery, FieldsOfTheFirstOfTwoStagedRowsStayInSyncroOnly) {
  vpc::Machine m;
  reset_sync();
  // Row 33 starts gouraud and sets its angles; row 34 keeps them (synckeep).
  sync_pos = 32;
  synccmd(1);
  synccmd(1);
  ASSERT_EQ(sync_tab[34][9], synckeep);
  ASSERT_NE(sync_tab[33][9], synckeep);
  getsync();
  EXPECT_EQ(sync[9], 0) << "the second row's flags decide what reaches sync";
  EXPECT_EQ(syncro[9], sync_tab[33][9]);
  s2o();
  EXPECT_EQ(sd_regs[9], static_cast<std::uint8_t>(sync_tab[33][9]));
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
