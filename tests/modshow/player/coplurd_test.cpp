// The stand-in music "coplurd.mod": its form, its 268 script steps and their timing, and that it
// sounds (rendered through libxmp).
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "tests/modshow/player/modfixture.h"

using modfixture::Playing;

namespace {

std::vector<std::uint8_t> coplurd() {
  std::ifstream in(SHOWS_BINARY_DIR "/data/modshow/coplurd.mod", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Step {
  double seconds;
  int pos, row, step;
};

// The script's part groups: first script row and part number (part 10 is the blank part).
const std::pair<int, int> kGroups[] = {
    {1, 2},    {2, 10},   {3, 9},    {4, 10},   {5, 9},    {6, 10},   {7, 9},   {8, 10},
    {9, 4},    {13, 5},   {17, 6},   {33, 11},  {66, 10},  {67, 7},   {84, 13}, {85, 7},
    {93, 10},  {94, 12},  {95, 4},   {111, 15}, {127, 1},  {143, 4},  {146, 8}, {158, 10},
    {160, 5},  {168, 9},  {169, 10}, {170, 3},  {200, 10}, {212, 11}, {262, 10}, {263, 2},
    {264, 10}, {266, 11}, {267, 10}, {268, 21}};

}  // namespace

TEST(Coplurd, FormIsAStraightFourChannelModule) {
  const std::vector<std::uint8_t> f = coplurd();
  ASSERT_GT(f.size(), 1084u) << "build the stand_in_data target";
  EXPECT_EQ(std::string(f.begin() + 1080, f.begin() + 1084), "M.K.");
  Playing r(f);
  ASSERT_EQ(r.fault, modshow::kModOk);
  const int len = f[950];
  for (int i = 0; i < len; ++i) EXPECT_EQ(f[952 + i], i) << "order " << i;
  // No jumps or breaks anywhere, and both looped and one-shot samples.
  for (int p = 0; p < r.p.patterns; ++p) {
    for (int i = 0; i < 64 * 4; ++i) {
      const int fx = f[1084 + p * 1024 + 4 * i + 2] & 0x0F;
      EXPECT_TRUE(fx != 0xB && fx != 0xD) << "pattern " << p;
    }
  }
  int looped = 0, oneshot = 0;
  for (int n = 0; n < 31; ++n) {
    const std::uint8_t* h = f.data() + 20 + 30 * n;
    if (modshow::be16(h + 22) == 0) continue;
    (modshow::be16(h + 28) > 1 ? looped : oneshot)++;
  }
  EXPECT_GE(looped, 2);
  EXPECT_GE(oneshot, 2);
}

TEST(Coplurd, ScriptStepsArePlacedForTheScript) {
  Playing r(coplurd());
  ASSERT_EQ(r.fault, modshow::kModOk);
  std::vector<Step> steps;
  double t = 0;
  int lastpos = 0;
  bool wrapped = false;
  for (int i = 0; i < 20000 && !wrapped; ++i) {
    const std::size_t before = r.syncs.size();
    r.p.playtick();
    if (r.p.playpos < lastpos) {
      wrapped = true;  // the row read on this tick belongs to the next pass
      break;
    }
    lastpos = r.p.playpos;
    for (std::size_t k = before; k < r.syncs.size(); ++k) {
      steps.push_back({t, r.p.playpos, r.p.playrow, r.syncs[k]});
    }
    t += 2.5 / r.p.ps.tempo;  // one tick
  }
  ASSERT_TRUE(wrapped);
  const double songlength = t;
  EXPECT_GE(songlength, 120.0);
  EXPECT_LE(songlength, 240.0);
  // Exactly 268 steps of +1 before the song wraps: the last one reaches script row 268.
  ASSERT_EQ(steps.size(), 268u);
  for (const Step& s : steps) EXPECT_EQ(s.step, 1);
  EXPECT_EQ(steps[0].pos, 0);
  EXPECT_EQ(steps[0].row, 0);
  // steps[k - 1] is the step to script row k. The lens part (row 94) runs 560 frames, about
  // 8 s: row 95 is staged before it ends, row 96 only after row 95 has been applied.
  EXPECT_LE(steps[94].seconds - steps[93].seconds, 7.9);
  EXPECT_GE(steps[95].seconds - steps[94].seconds, 8.5);
  // Every part other than the blank one shows for a few seconds.
  for (std::size_t g = 0; g + 1 < std::size(kGroups); ++g) {
    const double shown = steps[kGroups[g + 1].first - 1].seconds - steps[kGroups[g].first - 1].seconds;
    EXPECT_GE(shown, kGroups[g].second == 10 ? 0.9 : 2.5) << "script row " << kGroups[g].first;
  }
}

TEST(Coplurd, EveryPositionSoundsThroughLibxmp) {
  std::vector<std::uint8_t> f = coplurd();
  ASSERT_GT(f.size(), 1084u);
  xmp_context c = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(c, f.data(), static_cast<long>(f.size())), 0);
  ASSERT_EQ(xmp_start_player(c, 22050, 0), 0);
  std::vector<double> energy(f[950], 0.0);
  std::vector<long> count(f[950], 0);
  int peak = 0;
  xmp_frame_info fi;
  while (xmp_play_frame(c) == 0) {
    xmp_get_frame_info(c, &fi);
    if (fi.loop_count > 0) break;
    const auto* s = static_cast<const std::int16_t*>(fi.buffer);
    for (int i = 0; i < fi.buffer_size / 2; ++i) {
      energy[fi.pos] += double(s[i]) * s[i];
      peak = std::max(peak, std::abs(int(s[i])));
    }
    count[fi.pos] += fi.buffer_size / 2;
  }
  EXPECT_NEAR(fi.total_time / 1000.0, 215.0, 2.0);
  xmp_end_player(c);
  xmp_release_module(c);
  xmp_free_context(c);
  for (std::size_t p = 0; p + 1 < energy.size(); ++p) {
    const double rms = std::sqrt(energy[p] / std::max(count[p], 1L));
    EXPECT_GT(rms, 800.0) << "position " << p;
  }
  EXPECT_LT(peak, 32767) << "clipped";
}
