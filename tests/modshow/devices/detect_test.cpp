// The detection on a virtual PC: which device each machine and environment ends with, what the
// detection found there, and the messages it would print, in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modshow/kernel/services.h"
#include "modshow/player/devices.h"
#include "modshow/player/player.h"
#include "modshow/player/startplay.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// A machine with `card`, the player's operation table as the show fills it, and the messages
// of the detection collected (the print switch on).
struct Detection {
  // Builds the virtual machine for one case and runs the detection once. The order matters: the
  // console hook goes in before the services start, and the interrupt masks and all 256 vectors
  // are saved just before detectcard(), so the test can compare them afterwards. printon is 1 only
  // around detectcard(), so `said` holds only the detection's messages.
  Detection(const std::string& card, Env env) {
    vpc::MachineConfig cfg;
    cfg.settings["card"] = card;
    // A variable the case does not give is set to a value no parser takes, so that the
    // machine does not add the card's usual one.
    const std::pair<const char*, const char*> unusable[] = {
        {"ULTRASND", "x"}, {"BLASTER", "x"}, {"DAC", "G"}};
    // A variable is added only when the case lacks it. For example, {{"DAC","378"}} becomes
    // DAC=378, ULTRASND=x and BLASTER=x, so the other two parsers find their variable present but
    // unusable.
    for (const auto& [n, v] : unusable) {
      bool given = false;
      for (const auto& kv : env) given |= kv.first == n;
      if (!given) env.emplace_back(n, v);
    }
    cfg.environment = env;
    m = std::make_unique<vpc::Machine>(cfg);
    // Every piece of console text is added to `said` in the order it is printed; the first
    // argument is ignored.
    m->set_console([this](int, std::string_view t) { said += std::string(t); });
    reset_services();
    init_services();
    printon = 1;
    plugdevices(p, devs);
    // The block size is divided by 16 to get DOS paragraphs. The returned segment is shifted left
    // by 4 to give its linear address, which becomes the card's DMA ring.
    p.card.dmaring = placering(static_cast<std::uint32_t>(*m->mem.dos_alloc(kConvBlockSize / 16)) << 4);
    // Ports 21h and A1h read the mask registers of the master and slave interrupt controllers.
    masks = {vpc::inp(0x21), vpc::inp(0xA1)};
    for (int v = 0; v < 256; ++v) vectors.push_back(m->cpu.vector(static_cast<std::uint8_t>(v)));
    found = p.detectcard();
    printon = 0;
  }
  // The messages as their numbers, in order.
  std::vector<int> messages() const {
    std::vector<int> out;
    std::size_t at = 0;
    while (at < said.size()) {
      bool matched = false;
      for (int i = 0; i < kDetectMessages; ++i) {
        const std::string_view t = detectmessages[i];
        if (said.compare(at, t.size(), t) == 0) {
          out.push_back(i);
          at += t.size();
          matched = true;
          break;
        }
      }
      // Text that matches no message adds one -1 and ends the scan, so anything unexpected shows
      // up as a mismatch without being parsed further.
      if (!matched) {
        out.push_back(-1);
        break;
      }
    }
    return out;
  }

  std::unique_ptr<vpc::Machine> m;
  Player p;
  sounddevices devs;
  std::string said;
  bool found = false;
  std::pair<std::uint8_t, std::uint8_t> masks;
  std::vector<vpc::FarPtr> vectors;
};

TEST(Detection, DeviceByMachineAndEnvironment) {
  const int GE = kMsgGusEnv, GP = kMsgGusProbe, GF = kMsgGusFound, SE = kMsgSbEnv,
            SP = kMsgSbProbe, SF = kMsgSbFound, ID = kMsgIrqDma, QP = kMsgQueryPro,
            SO = kMsgSbOld, SPRO = kMsgSbPro, DE = kMsgDacEnv, DP = kMsgDacPort,
            DS = kMsgDacSpeaker, NC = kMsgNoCard;
  // One row per machine and environment. `port` is compared against the chosen device's own port
  // field; `line` and `chan` are checked only for Sound Blaster devices, so -1 in other rows is
  // never read.
  struct Case {
    const char* what;
    const char* card;
    Env env;
    std::uint32_t dev;
    std::uint32_t port;  // gusport, sbport or dacport by device
    std::uint32_t line;
    int chan;
    std::vector<int> messages;
  };
  // The message lists record the order of steps. In "BLASTER with the wrong line", SF appears
  // twice: once from the environment, whose card then fails, and again from the probe that finds
  // it.
  const std::vector<Case> cases = {
      {"nothing at all: the speaker, after every step", "none", {}, kDac, 0, 0, -1,
       {GE, SE, DE, GP, SP, NC}},
      {"DAC variable and a DAC", "dac", {{"DAC", "378"}}, kDac, 0x378, 0, -1,
       {GE, SE, DE, DP}},
      {"DAC through the BIOS printer table", "dac,port=3BC,lpt=2", {{"DAC", "L2"}}, kDac, 0x3BC, 0,
       -1, {GE, SE, DE, DP}},
      {"DAC=L1 with no first printer listed", "dac,port=3BC,lpt=0", {{"DAC", "L1"}}, kDac, 0, 0, -1,
       {GE, SE, DE, GP, SP, NC}},
      {"DAC variable naming the speaker", "none", {{"DAC", "S"}}, kDac, 0, 0, -1,
       {GE, SE, DE, DS}},
      {"DAC variable naming the timer port", "none", {{"DAC", "43"}}, kDac, 0, 0, -1,
       {GE, SE, DE, GP, SP, NC}},
      {"DAC=3bc: not found, the probes end with the speaker", "none", {{"DAC", "3bc"}}, kDac, 0, 0,
       -1, {GE, SE, DE, GP, SP, NC}},
      {"ULTRASND and the card", "gus", {{"ULTRASND", "240,1,1,11,5"}}, kGus, 0x240, 0, -1,
       {GE, GF}},
      {"ULTRASND naming no card: the probes find none either", "none",
       {{"ULTRASND", "240,1,1,11,5"}}, kDac, 0, 0, -1, {GE, SE, DE, GP, SP, NC}},
      {"a GUS only the probe finds", "gus,port=260", {{"ULTRASND", "240,1,1,11,5"}}, kGus, 0x260,
       0, -1, {GE, SE, DE, GP, GF}},
      {"DAC variable beats a GUS only the probe would find", "gus,port=260",
       {{"ULTRASND", "240,1,1,11,5"}, {"DAC", "3BC"}}, kDac, 0x3BC, 0, -1, {GE, SE, DE, DP}},
      {"BLASTER and a Sound Blaster", "sb", {{"BLASTER", "A220 I7 D1 T3"}}, kSb, 0x220, 7, 1,
       {GE, SE, SF, ID, QP, SO}},
      {"BLASTER on line 10 and channel 3", "sb,irq=10,dma=3", {{"BLASTER", "A220 I10 D3 T3"}}, kSb,
       0x220, 10, 3, {GE, SE, SF, ID, QP, SO}},
      {"BLASTER and a Sound Blaster Pro: device 3 in the same pass", "sbpro",
       {{"BLASTER", "A220 I5 D1 T4"}}, kSbPro, 0x220, 5, 1, {GE, SE, SF, ID, QP, SPRO}},
      {"BLASTER beats a DAC variable", "sb", {{"BLASTER", "A220 I7 D1"}, {"DAC", "378"}}, kSb,
       0x220, 7, 1, {GE, SE, SF, ID, QP, SO}},
      {"a Sound Blaster only the probe finds", "sb,port=240,irq=5,dma=3", {}, kSb, 0x240, 5, 3,
       {GE, SE, DE, GP, SP, SF, ID, QP, SO}},
      {"BLASTER with the wrong line: the probe finds the card", "sb,irq=5,dma=0",
       {{"BLASTER", "A220 I7 D0"}}, kSb, 0x220, 5, 0, {GE, SE, SF, DE, GP, SP, SF, ID, QP, SO}},
      {"DAC variable beats a Sound Blaster only the probe would find", "sb,port=240",
       {{"DAC", "L0"}}, kDac, 0, 0, -1, {GE, SE, DE, DS}},
  };
  for (const Case& c : cases) {
    // Each case builds a new Detection, with its own machine, player and device table.
    Detection d(c.card, c.env);
    EXPECT_TRUE(d.found) << c.what;
    EXPECT_EQ(d.p.carddev, c.dev) << c.what;
    const cardstate& s = d.p.card;
    // Only the port field belonging to the expected device is compared; the other devices' fields
    // are not checked.
    if (c.dev == kGus) {
      EXPECT_EQ(s.gusport, c.port) << c.what;
    }
    if (c.dev == kDac) {
      EXPECT_EQ(s.dacport, c.port) << c.what;
    }
    if (c.dev == kSb || c.dev == kSbPro) {
      EXPECT_EQ(s.sbport, c.port) << c.what;
      EXPECT_EQ(s.sbirqnum, c.line) << c.what;
      EXPECT_EQ(s.dma.dmachan, c.chan) << c.what;
      // sbproflag must be 1 for kSbPro and 0 for a plain Sound Blaster.
      EXPECT_EQ(s.sbproflag, c.dev == kSbPro ? 1 : 0) << c.what;
    }
    // The raw printed text is added to the failure output, so a -1 in the message numbers can be
    // traced to the exact text.
    EXPECT_EQ(d.messages(), c.messages) << c.what << "\n" << d.said;
    // The card test leaves the interrupt controllers' masks and vectors as it found them.
    EXPECT_EQ(vpc::inp(0x21), d.masks.first) << c.what;
    EXPECT_EQ(vpc::inp(0xA1), d.masks.second) << c.what;
    // All 256 interrupt vectors must equal the copies taken before detection.
    for (int v = 0; v < 256; ++v)
      EXPECT_EQ(d.m->cpu.vector(static_cast<std::uint8_t>(v)), d.vectors[v]) << c.what << " " << v;
  }
}

}  // namespace
}  // namespace modshow
