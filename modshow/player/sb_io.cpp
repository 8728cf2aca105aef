/*
 * Sends bytes to the DSP and reads its replies by polling status ports, and programs the 8237's
 * channel registers. dspreset is what shows that a card answers at a port.
 */
#include "modshow/player/sb_io.h"

#include "vpc/pc.h"

namespace modshow {

namespace {
constexpr int kResetPolls = 200;
std::uint16_t port16(std::uint32_t p) { return static_cast<std::uint16_t>(p); }
}  // namespace

bool dspreset(std::uint32_t port) {
  vpc::outp(port16(port + 6), 1);
  for (int i = 0; i < 4; ++i) (void)vpc::inp(port16(port + 6));  // a short delay
  vpc::outp(port16(port + 6), 0);
  for (int i = 0; i < kResetPolls; ++i) {
    // Bit 7 of port + 0Eh set means a byte waits at port + 0Ah; a byte other than AAh still uses
    // up one of the polls.
    if (vpc::inp(port16(port + 0x0E)) & 0x80) {
      if (vpc::inp(port16(port + 0x0A)) == 0xAA) return true;
    }
  }
  return false;
}

void dspwrite(std::uint32_t port, std::uint8_t b) {
  while (vpc::inp(port16(port + 0x0C)) & 0x80) {
  }
  vpc::outp(port16(port + 0x0C), b);
}

std::uint8_t dspread(std::uint32_t port) {
  while (!(vpc::inp(port16(port + 0x0E)) & 0x80)) {
  }
  return vpc::inp(port16(port + 0x0A));
}

void setdma(std::uint32_t dmaport, std::uint32_t dmapage, std::uint8_t chan, std::uint32_t addr,
            std::uint16_t count1) {
  vpc::outp(0x0A, static_cast<std::uint8_t>(chan + 4));
  // A write to port 0Ch clears the byte flip-flop, so each address and count below goes low byte
  // first.
  vpc::outp(0x0C, 0);
  // Mode 58h + channel: single transfer, address incrementing, auto-initialise, memory read to the
  // device.
  vpc::outp(0x0B, static_cast<std::uint8_t>(0x58 + chan));
  vpc::outp(port16(dmaport), static_cast<std::uint8_t>(addr));
  vpc::outp(port16(dmaport), static_cast<std::uint8_t>(addr >> 8));
  vpc::outp(port16(dmaport + 1), static_cast<std::uint8_t>(count1));
  vpc::outp(port16(dmaport + 1), static_cast<std::uint8_t>(count1 >> 8));
  vpc::outp(port16(dmapage), static_cast<std::uint8_t>(addr >> 16));
  vpc::outp(0x0A, chan);
}

void maskdma(std::uint8_t chan) { vpc::outp(0x0A, static_cast<std::uint8_t>(chan + 4)); }

std::uint8_t irqvector(std::uint32_t line) {
  return static_cast<std::uint8_t>(line < 8 ? 8 + line : 0x70 + line - 8);
}

}  // namespace modshow
