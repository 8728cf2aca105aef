// Keyboard services: INT 16h 01h looks without taking, 00h and the DOS console reads wait for
// a key (letting virtual time run) and take it.
#include <gtest/gtest.h>

#include "tests/vpc/services/fixture.h"
#include "vpc/services/stdio.h"

namespace vpc_test {
namespace {

using vpc::Regs;

Regs int16(vpc::Machine& m, std::uint8_t ah) {
  Regs r;
  r.set_ah(ah);
  m.int86(0x16, r);
  return r;
}

struct KeyAt {
  vpc::Machine* m;
  std::uint16_t key;
  static void fire(void* ctx) {
    auto* k = static_cast<KeyAt*>(ctx);
    k->m->keyboard.push(k->key);
  }
};

TEST(Keyboard, CheckLeavesTheKeyAndReadTakesIt) {
  ServiceMachine sm;
  vpc::Machine& m = *sm.m;
  Regs r = int16(m, 0x01);
  EXPECT_TRUE(r.zero);  // nothing waiting

  m.keyboard.push(0x1C0D);  // Enter
  m.keyboard.push(0x3920);  // space
  for (int i = 0; i < 3; ++i) {
    r = int16(m, 0x01);
    EXPECT_FALSE(r.zero);
    EXPECT_EQ(r.ax(), 0x1C0D);
    EXPECT_EQ(m.keyboard.size(), 2u);
  }
  r = int16(m, 0x00);
  EXPECT_EQ(r.ax(), 0x1C0D);
  r = int16(m, 0x01);
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.ax(), 0x3920);
  EXPECT_EQ(int16(m, 0x00).ax(), 0x3920);
  EXPECT_TRUE(int16(m, 0x01).zero);
}

TEST(Keyboard, ReadsWaitInVirtualTimeUntilAKeyArrives) {
  ServiceMachine sm;
  vpc::Machine& m = *sm.m;
  const vpc::ns_t t0 = m.now();
  KeyAt k{&m, 0x011B};  // Esc, 5 ms from now
  m.sched.at(t0 + 5 * vpc::kNsPerMs, &KeyAt::fire, &k);
  EXPECT_EQ(int16(m, 0x00).ax(), 0x011B);
  EXPECT_GE(m.now(), t0 + 5 * vpc::kNsPerMs);
  EXPECT_TRUE(m.keyboard.empty());

  // The DOS console read (no echo) and getch give the ASCII code; an extended key gives 0,
  // then its scan code.
  m.sched.at(m.now() + vpc::kNsPerMs, &KeyAt::fire, &k);
  Regs r;
  r.set_ah(0x08);
  m.int86(0x21, r);
  EXPECT_EQ(r.al(), 0x1B);
  m.keyboard.push(0x4800);  // cursor up
  r.set_ah(0x07);
  m.int86(0x21, r);
  EXPECT_EQ(r.al(), 0x00);
  EXPECT_EQ(vpc::crt::getch(), 0x48);
  EXPECT_TRUE(sm.out.empty());  // no echo

  // 06h with DL=FFh does not wait.
  r.set_ah(0x06);
  r.edx = 0xFF;
  m.int86(0x21, r);
  EXPECT_TRUE(r.zero);
  m.keyboard.push(0x1E61);
  m.int86(0x21, r);
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.al(), 'a');
}

TEST(Keyboard, UnknownFunctionFaults) {
  ServiceMachine sm;
  try {
    int16(*sm.m, 0x05);
    FAIL() << "no fault";
  } catch (const vpc::Fault& f) {
    EXPECT_NE(f.message.find("INT 16h function 05h"), std::string::npos) << f.message;
  }
}

}  // namespace
}  // namespace vpc_test
