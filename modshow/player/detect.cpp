// The detection's operations on the machine: the environment block through the program's
// start-up block, the Gravis UltraSound memory test, the DAC and speaker choice, and the table
// entries of devices 1..4. The Sound Blaster's card test is in detect_sb.cpp.
#include "modshow/player/detect.h"

#include "modshow/kernel/services.h"
#include "modshow/player/player.h"
#include "vpc/pc.h"

namespace modshow {

// Order matters: cardtest moves to entry n after its n-th failed transfer, and parseblaster maps
// D0, D1 and D3 to entries 2, 0 and 1.
const std::array<dmasetting, 3> dmatab = {{{0x02, 0x83, 1}, {0x06, 0x82, 3}, {0x00, 0x87, 0}}};
// A search hooks all five vectors at once, and highestbit of the in-service bytes decides which
// line the card uses.
const std::array<std::uint32_t, 5> irqtab = {3, 5, 7, 9, 10};

// The strings must stay in the order of the detectmsg enum, because say indexes this array by it.
const std::array<const char*, kDetectMessages> detectmessages = {
    "Checking for Gravis (ULTRASND enviroment variable)...\r\n",
    "Searching for Gravis (hardware detection)...\r\n",
    "Gravis found!\r\n",
    "Checking for SoundBlaster (BLASTER enviroment variable)...\r\n",
    "Searching for SoundBlaster (hardware detection)...\r\n",
    "SoundBlaster found! Checking for interrupts and DMA...\r\n",
    "Interrupt and DMA determined.\r\n",
    "Querying the sound card if it is a SoundBlaster Pro...\r\n",
    "The old SoundBlaster (mono) found!\r\n",
    "SoundBlaster Pro (stereo) found!\r\n",
    "Checking for simple DAC (DAC enviroment variable)...\r\n",
    "DAC variable found - assuming that DAC at specified port is present!\r\n",
    "DAC variable told that the only soundcard is PC Speaker!\r\n",
    "No real soundcard found - the only solution is PC Speaker!\r\n",
};

void say(detectmsg m) { printout(detectmessages[m]); }

// The word at the start-up block's environment offset is taken as a selector; one whose limit
// cannot be read yields an empty span, so envvalue then finds no variable.
std::span<const std::uint8_t> envblock() {
  const std::span<const std::uint8_t> w = vpc::mem(vpc::psp_selector(), vpc::kPspEnvironment, 2);
  const auto sel = static_cast<std::uint16_t>(w[0] | w[1] << 8);
  const std::optional<std::uint32_t> limit = vpc::segment_limit(sel);
  if (!limit) return {};
  return vpc::mem(sel, 0, *limit + 1);
}

namespace {

constexpr std::uint8_t kTestByte = 0xAA;

// Register 44h receives the address's top byte (0), register 43h its low word 0100h; port+103h
// selects the register, +105h and +104h take the data.
void gusaddress(std::uint32_t port) {
  vpc::outp(static_cast<std::uint16_t>(port + 0x103), 0x44);  // address bits 16-23
  vpc::outp(static_cast<std::uint16_t>(port + 0x105), 0x00);
  vpc::outp(static_cast<std::uint16_t>(port + 0x103), 0x43);  // address bits 0-15
  vpc::outpw(static_cast<std::uint16_t>(port + 0x104), 0x0100);
}

}  // namespace

// The old byte is written back whatever was read, so card memory at 100h is left as found; only a
// read-back equal to AAh counts as a card.
bool gusmemtest(std::uint32_t port) {
  const auto dram = static_cast<std::uint16_t>(port + 0x107);
  gusaddress(port);
  const std::uint8_t saved = vpc::inp(dram);
  gusaddress(port);
  vpc::outp(dram, kTestByte);
  gusaddress(port);
  const std::uint8_t seen = vpc::inp(dram);
  gusaddress(port);
  vpc::outp(dram, saved);
  if (seen != kTestByte) return false;
  say(kMsgGusFound);
  return true;
}

// A value that does not parse leaves gusport as it was, so a port already set from earlier still
// gets tested; a zero port fails without touching the hardware.
bool gusenv(void*, Player& p) {
  cardstate& d = p.card;
  say(kMsgGusEnv);
  const auto v = envvalue(envblock(), "ULTRASND=");
  if (!v) return false;
  if (const auto port = parseultrasnd(*v)) d.gusport = *port;
  return d.gusport != 0 && gusmemtest(d.gusport);
}

bool gusprobe(void*, Player& p) {
  cardstate& d = p.card;
  say(kMsgGusProbe);
  // Six ports, 210h to 260h; after a failed search gusport is left at 260h.
  for (std::uint32_t port = 0x210; port <= 0x260; port += 0x10) {
    d.gusport = port;
    if (gusmemtest(port)) return true;
  }
  return false;
}

// True only if device 2's card test, run earlier, found DSP version 3 or later.
bool sbproenv(void*, Player& p) { return p.card.sbproflag == 1; }

bool dacenv(void*, Player& p) {
  cardstate& d = p.card;
  say(kMsgDacEnv);
  const auto v = envvalue(envblock(), "DAC=", kEnvValueLimit);
  if (!v) return false;
  std::array<std::uint16_t, 4> lpt{};
  const std::span<const std::uint8_t> table = vpc::mem(vpc::Memory::kLptTable, 8);
  // The BIOS table holds four little-endian words, one per printer port.
  for (std::size_t n = 0; n < lpt.size(); ++n)
    lpt[n] = static_cast<std::uint16_t>(table[2 * n] | table[2 * n + 1] << 8);
  const auto port = parsedac(*v, lpt);
  if (!port) return false;
  d.dacport = *port;
  say(d.dacport == 0 ? kMsgDacSpeaker : kMsgDacPort);
  return true;
}

// Always succeeds: the speaker, with no port, is the last choice.
bool dacprobe(void*, Player& p) {
  p.card.dacport = 0;
  say(kMsgNoCard);
  return true;
}

// Only the environment and probe entries are set; device 0 keeps the defaults, which report no
// card.
void plugdetection(cardtable& ops) {
  ops[kGus].cardenv = gusenv;
  ops[kGus].cardprobe = gusprobe;
  ops[kSb].cardenv = sbenv;
  ops[kSb].cardprobe = sbprobe;
  ops[kSbPro].cardenv = sbproenv;
  ops[kSbPro].cardprobe = sbproenv;
  ops[kDac].cardenv = dacenv;
  ops[kDac].cardprobe = dacprobe;
}

}  // namespace modshow
