// Loading the module into the player and starting and stopping the device.
#include "modshow/player/player.h"

#include <algorithm>

#include "vpc/pc.h"

namespace modshow {

Player::Player() { resetchannels(); }

void Player::resetchannels() {
  for (std::uint32_t k = 0; k < kMaxChannels; ++k) {
    chan[k] = chanrec{};
    // Channels 0 and 3 of each group of four to the left, 1 and 2 to the right.
    chan[k].pan = (k % 4 == 0 || k % 4 == 3) ? 5 : 10;
  }
}

std::uint8_t* Player::modaddr(std::uint32_t addr) {
  const std::uint32_t off = addr - ps.modptr;
  if (addr < ps.modptr || off >= modbuf.size()) return nullptr;
  return modbuf.data() + off;
}

bool Player::detectcard() {
  for (std::uint32_t d = 1; d < kCardDevices; ++d) {
    carddev = d;
    if (cardops[d].cardenv(cardops[d].ctx, *this)) return true;
  }
  for (std::uint32_t d = 1; d < kCardDevices; ++d) {
    carddev = d;
    if (cardops[d].cardprobe(cardops[d].ctx, *this)) return true;
  }
  carddev = kNoCard;
  return false;
}

modfault Player::initmod(std::span<std::uint8_t> buf, std::uint32_t filelen,
                         std::uint32_t modptr) {
  // The module is checked before any device is touched, so that a bad file ends the start
  // with nothing to restore.
  if (filelen > buf.size() || buf.size() - filelen < kModSpare) return kModTooShort;
  const modlayout lay = readlayout(buf.first(filelen));
  if (const modfault f = checkmod(buf, filelen, lay); f != kModOk) return f;

  modbuf = buf;
  modlen = filelen;
  const std::uint16_t isrdata = ps.isrdata;
  ps = playstate{};
  ps.isrdata = isrdata;
  ps.modptr = modptr;
  resetchannels();
  sampletab.fill(0);

  detectcard();  // with no device found every operation does nothing
  cardinit();
  ps.samplecount = lay.samplecount;
  ps.ordoffset = lay.ordoffset;
  ps.patoffset = lay.patoffset;
  ps.channels = lay.channels;
  ps.rowsize = ps.channels * 4;
  ps.patsize = ps.rowsize * kRowsPerPattern;
  cardprep();
  patterns = patterncount(buf, lay);

  // checkmod has cut every sample to the data present, so `a` stays within the file and the
  // 4 bytes zeroed at it within the spare bytes.
  std::uint32_t a = ps.patoffset + static_cast<std::uint32_t>(patterns) * ps.patsize;
  sampleaddr = modptr + a;
  for (std::uint32_t n = 0; n < ps.samplecount; ++n) {
    std::fill_n(buf.begin() + a, 4, 0);
    const std::uint32_t len = 2u * be16(buf.data() + 20 + kSampleHeaderSize * n + 22);
    sampletab[n] = modptr + a;
    cardupload(modptr + a, len, sampletab[n]);
    if (sampletab[n] == kNoCardMemory) {
      // The card cannot hold the module: its state goes back as it was, nothing plays.
      cardclose();
      carddev = kNoCard;
      return kModCardMemory;
    }
    a += len;
  }

  ps.speed = 6;
  ps.tempo = 125;
  ps.tick = 0;
  ps.songpos = 0;
  ps.rowpos = 0;
  playpos = 0;
  playrow = 0;
  return kModOk;
}

bool Player::startmod(std::span<std::uint8_t> buf, std::uint32_t filelen,
                      std::uint32_t modptr) {
  // The sound interrupt handlers (and the detection's card test) load their data selector
  // from here.
  ps.isrdata = vpc::Memory::kDataSelector;
  if (initmod(buf, filelen, modptr) != kModOk) return false;
  cardstart();
  return true;
}

void Player::stopmod() {
  cardstop();
  cardclose();
}

}  // namespace modshow
