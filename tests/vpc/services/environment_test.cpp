// The PSP and the environment block, read the way the programs read them: the PSP selector,
// its word 2Ch, then the strings through that selector.
#include <gtest/gtest.h>

#include "tests/vpc/services/fixture.h"
#include "vpc/pc.h"
#include "vpc/services/environment.h"

namespace vpc_test {
namespace {

using vpc::Regs;
using namespace std::string_literals;

// The environment block's bytes up to its selector's limit.
std::string environment_bytes() {
  const std::uint16_t psp = vpc::psp_selector();
  auto w = vpc::mem(psp, vpc::kPspEnvironment, 2);
  const std::uint16_t env = static_cast<std::uint16_t>(w[0] | (w[1] << 8));
  const vpc::Descriptor* d = vpc::pc().mem.descriptor(env);
  EXPECT_NE(d, nullptr);
  auto s = vpc::mem(env, 0, d->limit + 1);
  return std::string(s.begin(), s.end());
}

// The variable lookup as the device detection does it: first string starting with NAME=.
std::string lookup(const std::string& block, const std::string& name) {
  std::size_t i = 0;
  while (i < block.size() && block[i] != 0) {
    const std::size_t end = block.find('\0', i);
    const std::string s = block.substr(i, end - i);
    if (s.rfind(name + "=", 0) == 0) return s.substr(name.size() + 1);
    i = end + 1;
  }
  return "(none)";
}

TEST(Environment, BlockHoldsTheVariablesInOrderThenThePath) {
  vpc::MachineConfig cfg;
  cfg.environment = {{"BLASTER", "A220 I5 D1 T3"}, {"DAC", "378"}, {"BLASTER", "A240"}};
  cfg.settings["program"] = "C:\\MODSHOW.EXE";
  ServiceMachine sm(cfg);
  const std::string want = "BLASTER=A220 I5 D1 T3\0DAC=378\0BLASTER=A240\0\0\1\0C:\\MODSHOW.EXE\0"s;
  const std::string block = environment_bytes();
  ASSERT_GE(block.size(), want.size());
  EXPECT_EQ(block.substr(0, want.size()), want);
  EXPECT_EQ(block.size() % 16, 0u);  // whole paragraphs, the rest zero
  EXPECT_TRUE(std::all_of(block.begin() + static_cast<std::ptrdiff_t>(want.size()), block.end(),
                          [](char c) { return c == 0; }));
  EXPECT_EQ(lookup(block, "BLASTER"), "A220 I5 D1 T3");  // the first one counts
  EXPECT_EQ(lookup(block, "DAC"), "378");
  EXPECT_EQ(lookup(block, "ULTRASND"), "(none)");
}

TEST(Environment, PspLiesBelowTheArenaAndDosBlocksDoNotOverlapIt) {
  ServiceMachine sm;
  const std::uint16_t psp = vpc::psp_selector();
  const vpc::ProcessBlocks& pb = sm.m->dos.process();
  EXPECT_EQ(pb.psp_selector, psp);
  const vpc::Descriptor* d = sm.m->mem.descriptor(psp);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->base, static_cast<std::uint32_t>(pb.psp_segment) << 4);
  EXPECT_EQ(d->limit, 0xFFu);
  auto p = vpc::mem(psp, 0, 0x100);
  EXPECT_EQ(p[0], 0xCD);  // INT 20h
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[2] | (p[3] << 8), 0xA000);  // top of conventional memory
  EXPECT_EQ(p[0x80], 0);                  // empty command tail
  EXPECT_EQ(p[0x81], 0x0D);
  EXPECT_LE(d->base + 0x100, sm.m->mem.config().dos_arena_start);
  // The first DOS allocation still starts at the arena.
  Regs a;
  a.set_bx(0x1000);
  a.set_ax(0x0100);
  sm.m->int86(0x31, a);
  EXPECT_EQ(a.ax(), sm.m->mem.config().dos_arena_start >> 4);
  // No variables: the block starts with its terminating NUL.
  const std::string block = environment_bytes();
  EXPECT_EQ(block.substr(0, 4), "\0\1\0C"s);
}

TEST(Environment, WithNoRoomBelowTheArenaTheBlocksComeFromIt) {
  vpc::MachineConfig cfg;
  cfg.memory.dos_arena_start = 0x600;
  cfg.environment = {{"DAC", "378"}};
  ServiceMachine sm(cfg);
  const vpc::ProcessBlocks& pb = sm.m->dos.process();
  EXPECT_GE(pb.env_segment, 0x60);
  EXPECT_EQ(lookup(environment_bytes(), "DAC"), "378");
  // The arena's next block comes after them.
  Regs a;
  a.set_bx(1);
  a.set_ax(0x0100);
  sm.m->int86(0x31, a);
  EXPECT_FALSE(a.carry);
  EXPECT_GT(a.ax(), pb.psp_segment);
}

TEST(Environment, VariablesThatCannotBeStoredFaultWhenTheProgramAsks) {
  struct Case {
    std::string name, value;
  } cases[] = {{"", "x"}, {"A=B", "x"}, {"A\0B"s, "x"}, {"BIG", std::string(40000, 'x')}};
  for (const Case& c : cases) {
    vpc::MachineConfig cfg;
    cfg.environment = {{c.name, c.value}};
    ServiceMachine sm(cfg);  // building the machine itself does not throw
    try {
      vpc::psp_selector();
      ADD_FAILURE() << "no fault for " << c.name;
    } catch (const vpc::Fault& f) {
      EXPECT_NE(f.message.find("environment"), std::string::npos) << f.message;
    }
  }
}

// The check the command line makes agrees with the block the machine builds: a block of exactly
// 32 KB is built, one byte more is refused by both with the same reason.
TEST(Environment, TheCommandLineCheckRefusesWhatTheMachineCannotBuild) {
  // "X=" value NUL, the closing NUL, the word 0001h and "C:\PROGRAM.EXE" NUL: 21 bytes around it.
  for (const std::size_t value : {std::size_t{32747}, std::size_t{32748}}) {
    vpc::MachineConfig cfg;
    cfg.environment = {{"X", std::string(value, 'x')}};
    const std::string error = vpc::environment_error(cfg);
    ServiceMachine sm(cfg);
    if (value + 21 <= vpc::kMaxEnvironment) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(lookup(environment_bytes(), "X").size(), value);
    } else {
      EXPECT_NE(error.find("32769 bytes"), std::string::npos) << error;
      EXPECT_EQ(sm.m->dos.process().error, error);
    }
  }
}

}  // namespace
}  // namespace vpc_test
