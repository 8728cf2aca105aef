// One tick of the song: row reading, note start, moving through the pattern and the song.
#include "modshow/player/player.h"
#include "modshow/player/tables.h"

namespace modshow {

void Player::playtick() {
  const std::uint32_t n = ps.channels;
  ++ps.tick;
  if (ps.tick < ps.speed) {
    for (std::uint32_t k = 0; k < n; ++k) tickfx(chan[k]);
  } else {
    ps.tick = 0;
    if (ps.delaycount != 0) {
      // The row is held: its effects run again as on the row's other ticks.
      for (std::uint32_t k = 0; k < n; ++k) tickfx(chan[k]);
    } else {
      playpos = ps.songpos;
      playrow = static_cast<std::uint8_t>(ps.rowpos / ps.rowsize);
      // The loader has made sure that every played order entry names a pattern in the file.
      const std::uint32_t pattern = modbuf[ps.ordoffset + ps.songpos];
      const std::uint8_t* row = modbuf.data() + ps.patoffset + pattern * ps.patsize + ps.rowpos;
      for (std::uint32_t k = 0; k < n; ++k) rowstep(chan[k], row + 4 * k);
    }
    advance();
  }
  if (ps.jumpflag != 0) nextposition();
  // outperiod goes to the device as it is, also past the ends of the table (vibrato at the
  // ends, a slide's borrow into the high bits): the devices map it into their own range.
  cardupdate();
}

void Player::advance() {
  ps.rowpos += ps.rowsize;
  if (ps.delayset != 0) {
    ps.delaycount = ps.delayset;
    ps.delayset = 0;
  }
  if (ps.delaycount != 0) {
    --ps.delaycount;
    if (ps.delaycount != 0) ps.rowpos -= ps.rowsize;  // held
  }
  if (ps.loopflag != 0) {
    ps.loopflag = 0;
    ps.rowpos = ps.breakrow * ps.rowsize;
    ps.breakrow = 0;
  }
  if (ps.rowpos >= ps.patsize) nextposition();
}

void Player::nextposition() {
  ps.rowpos = ps.breakrow * ps.rowsize;
  ps.breakrow = 0;
  ps.jumpflag = 0;
  ps.songpos = (ps.songpos + 1) & 0x7F;
  if (ps.songpos >= songlength()) ps.songpos = 0;
}

void Player::takesample(chanrec& c, int s) {
  // Sample numbers come from a whole nibble of the note's first byte; one the module does not
  // have leaves the channel's sample as it is.
  if (s > static_cast<int>(ps.samplecount)) return;
  const std::uint8_t* h = modbuf.data() + 20 + kSampleHeaderSize * (s - 1);
  c.sampstart = sampletab[s - 1];
  c.samplen = be16(h + 22);
  c.finetune = h[24];
  c.volume = h[25];
  const std::uint16_t r = be16(h + 26);
  const std::uint16_t l = be16(h + 28);
  if (r != 0) {
    c.loopstart = c.funkptr = c.sampstart + 2u * r;
    c.samplen = static_cast<std::uint16_t>(r + l);
  } else {
    c.loopstart = c.funkptr = c.sampstart;
  }
  c.looplen = l;
}

void Player::rowstep(chanrec& c, const std::uint8_t* b) {
  if (c.note == 0 && c.cmd == 0) c.outperiod = c.period;
  c.note = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  c.cmd = static_cast<std::uint16_t>(b[2] << 8 | b[3]);
  const int s = (b[0] & 0xF0) | (b[2] >> 4);
  if (s != 0) takesample(c, s);
  const std::uint16_t noteperiod = c.note & 0x0FFF;
  if (noteperiod == 0) {
    rowfx(c);
    return;
  }
  const std::uint8_t fx = effectof(c);
  const std::uint8_t xx = paramof(c);
  if (fx == 0xE && (xx >> 4) == 0x5) {
    c.finetune = xx & 0x0F;
  } else if (fx == 0x3 || fx == 0x5) {
    portasetup(c);  // the note is the target, not started
    rowfx(c);
    return;
  } else if (fx == 0x9) {
    rowfx(c);  // the offset applies to the note about to start
  }
  // Notes below the table's range take its highest note.
  const int i = periodindex(0, noteperiod);
  c.period = periodat(c.finetune, i < 0 ? kPeriodsPerRow - 1 : i);
  if (fx == 0xE && (xx >> 4) == 0xD) {
    rowfx(c);  // note delay: started by the effect
    return;
  }
  if ((c.wavectrl & 0x04) == 0) c.vibpos = 0;
  if ((c.wavectrl & 0x40) == 0) c.trempos = 0;
  c.trigger = 1;
  c.outperiod = c.period;
  if (fx == 0x9) {
    invertloop(c);
  } else {
    rowfx(c);
  }
}

}  // namespace modshow
