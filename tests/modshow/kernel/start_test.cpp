// The program's start and its one way out: the part table, a key that is already waiting when
// the program starts, and what the exit path gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modshow/effects/parts.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/start.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

TEST(PartTable, NullPartEffectPartsAndTheEndOfTheShow) {
  ASSERT_EQ(parttab.size(), 272u);
  EXPECT_EQ(parttab[0].init, &ret);
  EXPECT_EQ(parttab[0].main, &ret);
  const partentry effects[] = {
      {&initmerc, &mainmerc},           {&initmercury, &mainmercury},
      {&inithex, &mainhex},             {&inithexfire, &mainhexfire},
      {&initvoxel, &mainvoxel},         {&initvoxelfire, &mainvoxelfire},
      {&initvoxelclouds, &mainvoxelclouds}, {&initrotator, &mainrotator},
      {&initpic, &mainpic},             {&initblank, &mainblank},
      {&initgouraud, &maingouraud},     {&inittrala, &maintrala},
      {&initvecplot, &mainvecplot},     {&initload, &mainload},
      {&initsinmerc, &mainsinmerc}};
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(parttab[n].init, effects[n - 1].init) << n;
    EXPECT_EQ(parttab[n].main, effects[n - 1].main) << n;
  }
  for (int n = 16; n < 272; ++n) {
    EXPECT_EQ(parttab[n].init, &ret) << n;
    EXPECT_EQ(parttab[n].main, &endpart) << n;
  }
}

// A key in the buffer before the program starts: the init pass, the music and the clock still
// start, the first main-loop pass runs part 0, and the exit path then gives everything back
// and ends with status 0, the key left for DOS.
TEST(Start, AKeyWaitingAtStartEndsTheShowAfterTheFirstPass) {
  vpc::MachineConfig cfg;
  cfg.data_dir = SHOWS_BINARY_DIR "/data/modshow";
  cfg.settings["card"] = "none";
  vpc::Machine m(cfg);
  m.log.enable(true);
  const vpc::FarPtr rtc_vector = m.cpu.vector(0x70);
  const std::uint8_t slave_mask = vpc::inp(0xA1);
  const std::uint8_t reg_b = m.rtc.reg_b();
  ASSERT_TRUE(m.keyboard.push(0x3920));

  int status = -1;
  try {
    entry();
  } catch (const vpc::Terminate& t) {
    status = t.status;
  }
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(m.keyboard.empty());
  EXPECT_EQ(*m.keyboard.peek(), 0x3920) << "the key stays in the buffer";

  // The order of what happened, from the event log.
  std::vector<std::string> names;
  for (const std::string& line : m.log.lines()) {
    const auto a = line.find('\t');
    const auto b = line.find('\t', a + 1);
    names.push_back(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    if (names.back() == "part") {
      EXPECT_NE(line.find("\tpart\t0\t0"), std::string::npos) << line;
    }
  }
  const std::vector<std::string> want = {"mode", "part", "keyseen", "mode"};
  EXPECT_EQ(names, want);
  EXPECT_NE(m.log.lines().front().find("\tmode\t13"), std::string::npos);
  EXPECT_NE(m.log.lines().back().find("\tmode\t3"), std::string::npos);

  // The clock is handed back as it was found, the memory blocks released.
  EXPECT_EQ(m.cpu.vector(0x70), rtc_vector);
  EXPECT_EQ(vpc::inp(0xA1), slave_mask);
  EXPECT_EQ(m.rtc.reg_b(), reg_b);
  EXPECT_EQ(rtcsave.vector70, rtc_vector);
  ASSERT_GE(memhandles.count, 2u) << "the module and the volume table";
  for (std::uint32_t i = 0; i < memhandles.count; ++i)
    EXPECT_FALSE(m.mem.ext_free(memhandles.handle[i])) << "block " << i << " still held";
  EXPECT_EQ(partnum(), 0);
}

}  // namespace
}  // namespace modshow
