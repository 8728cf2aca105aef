// The effects: those of a row's first tick (rowfx), those of its other ticks (tickfx), the E
// sub-effects that run on both, and the pitch and volume steps they share.
#include <algorithm>

#include "modshow/player/player.h"
#include "modshow/player/tables.h"

namespace modshow {

void Player::rowfx(chanrec& c) {
  invertloop(c);
  const std::uint8_t xx = paramof(c);
  switch (effectof(c)) {
    case 0x8:
      if (synccmd.fn != nullptr) synccmd.fn(synccmd.ctx, static_cast<std::int8_t>(xx));
      break;
    case 0x9: sampleoffset(c, xx); break;
    case 0xB:  // position jump
      ps.songpos = static_cast<std::uint8_t>(xx - 1);
      ps.breakrow = 0;
      ps.jumpflag = 1;
      break;
    case 0xC: c.volume = std::min<std::uint8_t>(xx, 64); break;
    case 0xD: {  // pattern break, the row given in decimal digits
      const int r = 10 * (xx >> 4) + (xx & 0x0F);
      ps.breakrow = static_cast<std::uint8_t>(r <= 63 ? r : 0);
      ps.jumpflag = 1;
      break;
    }
    case 0xE: esub(c); break;
    case 0xF: setspeed(xx); break;
    default: c.outperiod = c.period; break;
  }
}

void Player::tickfx(chanrec& c) {
  invertloop(c);
  if ((c.cmd & 0x0FFF) == 0) {
    c.outperiod = c.period;
    return;
  }
  const std::uint8_t xx = paramof(c);
  switch (effectof(c)) {
    case 0x0:
      switch (ps.tick % 3) {
        case 0: c.outperiod = c.period; break;
        case 1: arpeggio(c, xx >> 4); break;
        default: arpeggio(c, xx & 0x0F); break;
      }
      return;
    case 0x1: slideup(c, xx); return;
    case 0x2: slidedown(c, xx); return;
    case 0x3:
      if (xx != 0) {
        c.portaspeed = xx;
        c.cmd &= 0xFF00;
      }
      portastep(c);
      return;
    case 0x4:
      if ((xx & 0x0F) != 0) c.vibcmd = (c.vibcmd & 0xF0) | (xx & 0x0F);
      if ((xx & 0xF0) != 0) c.vibcmd = (c.vibcmd & 0x0F) | (xx & 0xF0);
      vibratostep(c);
      return;
    case 0x5:
      portastep(c);
      volslide(c, xx);
      return;
    case 0x6:
      vibratostep(c);
      volslide(c, xx);
      return;
    case 0xE: esub(c); return;
    default: break;
  }
  c.outperiod = c.period;
  if (effectof(c) == 0x7) {
    if ((xx & 0x0F) != 0) c.tremcmd = (c.tremcmd & 0xF0) | (xx & 0x0F);
    if ((xx & 0xF0) != 0) c.tremcmd = (c.tremcmd & 0x0F) | (xx & 0xF0);
    tremolostep(c);
  } else if (effectof(c) == 0xA) {
    volslide(c, xx);
  }
}

void Player::esub(chanrec& c) {
  const std::uint8_t xx = paramof(c);
  const std::uint8_t y = xx & 0x0F;
  const bool first = ps.tick == 0;
  const bool hasnote = (c.note & 0x0FFF) != 0;
  switch (xx >> 4) {
    case 0x1:  // fine slide up: the slide takes only the low nibble once
      if (first) {
        ps.slidemask = 0x0F;
        slideup(c, xx);
      }
      break;
    case 0x2:
      if (first) {
        ps.slidemask = 0x0F;
        slidedown(c, xx);
      }
      break;
    case 0x3: c.glissfunk = (c.glissfunk & 0xF0) | y; break;
    case 0x4: c.wavectrl = (c.wavectrl & 0xF0) | y; break;
    case 0x5: c.finetune = y; break;
    case 0x6:  // pattern loop
      if (!first) break;
      if (y == 0) {
        c.looprow = static_cast<std::uint8_t>(ps.rowpos / ps.rowsize);
        break;
      }
      if (c.loopcount == 0) {
        c.loopcount = y;
      } else if (--c.loopcount == 0) {
        break;
      }
      ps.breakrow = c.looprow;
      ps.loopflag = 1;
      break;
    case 0x7: c.wavectrl = static_cast<std::uint8_t>((c.wavectrl & 0x0F) | y << 4); break;
    case 0x9:  // retrigger; a note on the row has been started at tick 0 already
      if (y != 0 && ps.tick % y == 0 && !(first && hasnote)) c.trigger = 1;
      break;
    case 0xA:
      if (first) c.volume = static_cast<std::uint8_t>(std::min(c.volume + y, 64));
      break;
    case 0xB:
      if (first) c.volume = static_cast<std::uint8_t>(std::max(c.volume - y, 0));
      break;
    case 0xC:
      if (ps.tick == y) c.volume = 0;
      break;
    case 0xD:  // note delay
      if (ps.tick == y && hasnote) {
        c.outperiod = c.period;
        c.trigger = 1;
      }
      break;
    case 0xE:  // pattern delay, not again while the row is held
      if (first && ps.delaycount == 0) ps.delayset = static_cast<std::uint8_t>(y + 1);
      break;
    case 0xF:  // invert loop
      if (!first) break;
      c.glissfunk = static_cast<std::uint8_t>((c.glissfunk & 0x0F) | y << 4);
      if (y != 0) invertloop(c);
      break;
    default: break;  // E0y, E8y
  }
}

void Player::setspeed(std::uint8_t xx) {
  if (xx == 0) {  // restart the song at position 0, row 0
    ps.tick = 0;
    ps.speed = 6;
    ps.tempo = 125;
    ps.songpos = 0xFF;
    ps.delayset = 0;
    ps.breakrow = 0;
    ps.jumpflag = 1;
    cardtempo();
  } else if (xx < 0x20) {
    ps.tick = 0;
    ps.speed = xx;
  } else {
    ps.tempo = xx;
    cardtempo();
  }
}

// The slides work on all 16 bits of `period`: a step past the low 12 bits borrows from the high
// four, and the range test looks at the low 12 bits only.
void Player::slideup(chanrec& c, std::uint8_t xx) {
  c.period = static_cast<std::uint16_t>(c.period - (xx & ps.slidemask));
  ps.slidemask = 0xFF;
  if ((c.period & 0x0FFF) < 113) c.period = (c.period & 0xF000) | 113;
  c.outperiod = c.period & 0x0FFF;
}

void Player::slidedown(chanrec& c, std::uint8_t xx) {
  c.period = static_cast<std::uint16_t>(c.period + (xx & ps.slidemask));
  ps.slidemask = 0xFF;
  if ((c.period & 0x0FFF) > 856) c.period = (c.period & 0xF000) | 856;
  c.outperiod = c.period & 0x0FFF;
}

void Player::portasetup(chanrec& c) {
  int i = periodindex(c.finetune, c.note & 0x0FFF);
  if (i < 0) i = kPeriodsPerRow - 1;
  if (c.finetune >= 8 && i != 0) --i;
  c.wantperiod = periodat(c.finetune, i);
  c.portadir = 0;
  if (c.wantperiod == c.period) {
    c.wantperiod = 0;
  } else if (static_cast<std::int16_t>(c.wantperiod) < static_cast<std::int16_t>(c.period)) {
    c.portadir = 1;
  }
}

void Player::portastep(chanrec& c) {
  if (c.wantperiod == 0) return;
  if (c.portadir == 0) {
    c.period = static_cast<std::uint16_t>(c.period + c.portaspeed);
    if (!(static_cast<std::int16_t>(c.wantperiod) > static_cast<std::int16_t>(c.period))) {
      c.period = c.wantperiod;
      c.wantperiod = 0;
    }
  } else {
    c.period = static_cast<std::uint16_t>(c.period - c.portaspeed);
    if (!(static_cast<std::int16_t>(c.wantperiod) < static_cast<std::int16_t>(c.period))) {
      c.period = c.wantperiod;
      c.wantperiod = 0;
    }
  }
  c.outperiod = c.period;
  if ((c.glissfunk & 0x0F) != 0) {  // glissando: whole semitones
    const int i = periodindex(c.finetune, c.period);
    c.outperiod = periodat(c.finetune, i < 0 ? kPeriodsPerRow - 1 : i);
  }
}

namespace {

// Amplitude 0..255 of a vibrato or tremolo waveform at position `pos`.
int waveamp(int wave, std::uint8_t pos) {
  const int w = (pos >> 2) & 31;
  switch (wave & 3) {
    case 0: return vibtab[w];
    case 1: return pos < 0x80 ? 8 * w : 255 - 8 * w;
    default: return 255;
  }
}

}  // namespace

void Player::vibratostep(chanrec& c) {
  const int d = (waveamp(c.wavectrl, c.vibpos) * (c.vibcmd & 0x0F)) >> 7;
  c.outperiod = static_cast<std::uint16_t>(c.vibpos < 0x80 ? c.period + d : c.period - d);
  c.vibpos = static_cast<std::uint8_t>(c.vibpos + 4 * (c.vibcmd >> 4));
}

void Player::tremolostep(chanrec& c) {
  const int d = (waveamp(c.wavectrl >> 4, c.trempos) * (c.tremcmd & 0x0F)) >> 6;
  const int v = c.trempos < 0x80 ? c.volume + d : c.volume - d;
  c.volume = static_cast<std::uint8_t>(std::clamp(v, 0, 64));
  c.trempos = static_cast<std::uint8_t>(c.trempos + 4 * (c.tremcmd >> 4));
}

void Player::volslide(chanrec& c, std::uint8_t xy) {
  if ((xy >> 4) != 0) {
    c.volume = static_cast<std::uint8_t>(std::min(c.volume + (xy >> 4), 64));
  } else {
    c.volume = static_cast<std::uint8_t>(std::max(c.volume - (xy & 0x0F), 0));
  }
}

// n semitones above `period`, counting on into the following rows of the table (so the highest
// notes wrap to the low end of the next finetune row).
void Player::arpeggio(chanrec& c, int n) {
  const int i = periodindex(c.finetune, c.period);
  if (i >= 0) c.outperiod = periodat(c.finetune, i + n);
}

void Player::sampleoffset(chanrec& c, std::uint8_t xx) {
  if (xx != 0) c.offsetcmd = xx;
  const std::uint32_t o = c.offsetcmd * 128u;
  if (o >= c.samplen) {
    c.samplen = 1;
    return;
  }
  c.samplen = static_cast<std::uint16_t>(c.samplen - o);
  if (c.loopstart == c.sampstart && c.looplen <= 1) c.loopstart += 2 * o;
  c.sampstart += 2 * o;
}

void Player::invertloop(chanrec& c) {
  const int s = c.glissfunk >> 4;
  if (s == 0) return;
  c.funkpos = static_cast<std::uint8_t>(c.funkpos + funktab[s]);
  if ((c.funkpos & 0x80) == 0) return;
  c.funkpos = 0;
  ++c.funkptr;
  if (c.funkptr >= c.loopstart + 2u * c.looplen) c.funkptr = c.loopstart;
  const std::uint8_t b = cardpeek(c.funkptr);
  cardpoke(c.funkptr, static_cast<std::uint8_t>(0xFF - b));
}

}  // namespace modshow
