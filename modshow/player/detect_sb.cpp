// The Sound Blaster's detection: the BLASTER variable or a port search, then the card test that
// finds the card's interrupt line and DMA channel with a 2-byte transfer, and the DSP version
// that tells the Sound Blaster from the Sound Blaster Pro.
#include <vector>

#include "modshow/player/detect.h"
#include "modshow/player/player.h"
#include "modshow/player/sb_io.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint32_t kIrqPolls = 65536;
// What one poll of `irqseen` costs the machine (a memory compare and a branch).
constexpr vpc::ns_t kPollNs = 100;

// The card test's interrupt handler on every candidate vector: records the controllers'
// in-service bytes and acknowledges the card and the controllers.
void testirq(void* ctx) {
  cardstate& d = *static_cast<cardstate*>(ctx);
  vpc::cli();
  (void)vpc::inp(static_cast<std::uint16_t>(d.sbport + 0x0E));  // acknowledges the DSP
  vpc::outp(0x20, 0x0B);  // OCW3: read the in-service register
  vpc::outp(0xA0, 0x0B);
  const std::uint8_t slave = vpc::inp(0xA0);
  const std::uint8_t master = vpc::inp(0x20);
  d.irqseen = static_cast<std::uint32_t>(slave) << 8 | master;
  vpc::outp(0x20, 0x20);
  if (slave != 0) vpc::outp(0xA0, 0x20);
  vpc::sti();
}

int highestbit(std::uint32_t v) {
  int n = -1;
  for (; v != 0; v >>= 1) ++n;
  return n;
}

// The shared tail of sbenv (given: the port, line and channel from the variable only) and
// sbprobe (search: ports 210h-260h, lines of irqtab, channels 0, 1, 3).
bool cardtest(cardstate& d, bool search) {
  // 1. The DSP reset; a search takes the first port that answers.
  bool reset = false;
  if (search) {
    for (std::uint32_t port = 0x210; port <= 0x260 && !reset; port += 0x10) {
      d.sbport = port;
      reset = dspreset(port);
    }
  } else {
    reset = dspreset(d.sbport);
  }
  if (!reset) {
    d.sbport = 0;
    return false;
  }
  const std::uint32_t port = d.sbport;

  // 2-3. Every line masked while the candidates' vectors point at the test handler.
  say(kMsgSbFound);
  vpc::cli();
  const std::uint8_t master = vpc::inp(0x21);
  const std::uint8_t slave = vpc::inp(0xA1);
  vpc::outp(0x21, 0xFF);
  vpc::outp(0xA1, 0xFF);
  std::vector<std::uint32_t> lines;
  if (search) {
    lines.assign(irqtab.begin(), irqtab.end());
  } else {
    lines.push_back(d.sbirqnum);
  }
  std::uint16_t mask = static_cast<std::uint16_t>(slave << 8 | master) & ~(1u << 2);
  std::vector<vpc::FarPtr> saved;
  const vpc::FarPtr handler = vpc::far_of(&testirq, &d);
  for (const std::uint32_t line : lines) {
    saved.push_back(getvect(irqvector(line)));
    setvect(irqvector(line), handler);
    mask = static_cast<std::uint16_t>(mask & ~(1u << line));
  }

  // 4-5. Speaker on, a slow time constant, the test mask.
  d.irqseen = 0;
  dspwrite(port, 0xD1);
  dspwrite(port, 0x40);
  dspwrite(port, 0x64);
  vpc::outp(0x21, static_cast<std::uint8_t>(mask));
  vpc::outp(0xA1, static_cast<std::uint8_t>(mask >> 8));

  // 6-8. A 2-byte transfer on each DMA channel to try, until the card interrupts.
  int loaded = 0;
  for (;;) {
    setdma(d.dma.dmaport, d.dma.dmapage, d.dma.dmachan, d.dmaring, 1);
    dspwrite(port, 0x14);
    dspwrite(port, 0x01);
    dspwrite(port, 0x00);
    vpc::sti();
    for (std::uint32_t i = 0; i < kIrqPolls && d.irqseen == 0; ++i) vpc::delay(kPollNs);
    if (d.irqseen != 0) {
      maskdma(d.dma.dmachan);
      d.sbirqnum = static_cast<std::uint32_t>(highestbit(d.irqseen));
      break;
    }
    (void)vpc::inp(static_cast<std::uint16_t>(port + 0x0E));
    vpc::cli();
    maskdma(d.dma.dmachan);
    d.dma = dmatab[static_cast<std::size_t>(loaded)];
    ++loaded;
    if (!search || loaded >= 3) {
      d.sbirqnum = 0;
      break;
    }
  }

  // 9. Vectors (the last saved first) and masks back.
  vpc::cli();
  for (std::size_t i = lines.size(); i-- > 0;) setvect(irqvector(lines[i]), saved[i]);
  vpc::outp(0x21, master);
  vpc::outp(0xA1, slave);
  vpc::sti();

  // 10-11. The DSP version tells the two cards apart; a Pro is left to device 3.
  if (d.sbirqnum == 0) return false;
  say(kMsgIrqDma);
  say(kMsgQueryPro);
  dspwrite(port, 0xE1);
  const std::uint8_t major = dspread(port);
  (void)dspread(port);  // minor version
  if (major >= 3) {
    d.sbproflag = 1;
    say(kMsgSbPro);
    return false;
  }
  say(kMsgSbOld);
  return true;
}

}  // namespace

bool sbenv(void*, Player& p) {
  cardstate& d = p.card;
  say(kMsgSbEnv);
  d.sbproflag = 0;
  const auto v = envvalue(envblock(), "BLASTER=", kEnvValueLimit);
  if (!v) return false;
  const auto b = parseblaster(*v, d.dma);
  if (!b) return false;
  d.sbport = b->port;
  d.sbirqnum = b->irq;
  return d.sbirqnum != 0 && cardtest(d, false);
}

bool sbprobe(void*, Player& p) {
  cardstate& d = p.card;
  say(kMsgSbProbe);
  d.dma = dmatab[2];
  return cardtest(d, true);
}

}  // namespace modshow
