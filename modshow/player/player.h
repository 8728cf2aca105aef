// The MOD player: loads a module held in a byte buffer, plays it one tick per `playtick` call
// and hands the channels' state to the chosen device through the `cardops` table.
//
// The module buffer is the file followed by kModSpare spare bytes; its first byte sits at the
// address `playstate::modptr`. Sample addresses kept by the player are device addresses: on
// the devices that mix in software they are addresses in this buffer.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "modshow/player/cardops.h"
#include "modshow/player/detect.h"
#include "modshow/player/modlayout.h"
#include "modshow/player/playstate.h"
#include "modshow/player/tables.h"

namespace modshow {

// Called for effect 8 with the parameter as a signed step; the kernel's sync machinery.
using synccmd_fn = void (*)(void* ctx, std::int8_t step);
struct synchook {
  synccmd_fn fn = nullptr;
  void* ctx = nullptr;
};

class Player {
 public:
  Player();

  // --- Loading and start ---
  // Takes the module buffer (file + spare bytes) at address `modptr`, checks the module,
  // chooses and prepares the device, uploads the samples and resets the play position.
  // Returns kModOk, or why the module cannot be played (then no device was touched).
  modfault initmod(std::span<std::uint8_t> buf, std::uint32_t filelen, std::uint32_t modptr);
  // initmod, then the device's cardstart. False when the module cannot be played.
  bool startmod(std::span<std::uint8_t> buf, std::uint32_t filelen, std::uint32_t modptr);
  // The device's cardstop, then its cardclose.
  void stopmod();

  // --- Playing ---
  void playtick();

  // --- Devices ---
  // Chooses the device: the environment pass over devices 1..4, then the probe pass.
  bool detectcard();
  void cardinit() { op().cardinit(op().ctx, *this); }
  void cardprep() { op().cardprep(op().ctx, *this); }
  void cardclose() { op().cardclose(op().ctx, *this); }
  void cardupload(std::uint32_t addr, std::uint32_t len, std::uint32_t& entry) {
    op().cardupload(op().ctx, *this, addr, len, entry);
  }
  void cardupdate() { op().cardupdate(op().ctx, *this); }
  void cardpoke(std::uint32_t addr, std::uint8_t b) { op().cardpoke(op().ctx, *this, addr, b); }
  std::uint8_t cardpeek(std::uint32_t addr) { return op().cardpeek(op().ctx, *this, addr); }
  void cardtempo() { op().cardtempo(op().ctx, *this); }
  void cardstart() { op().cardstart(op().ctx, *this); }
  void cardstop() { op().cardstop(op().ctx, *this); }

  // --- State (read by the devices and the kernel) ---
  playstate ps;
  std::array<chanrec, kMaxChannels> chan;
  std::array<std::uint32_t, kMaxSamples> sampletab{};
  std::uint32_t carddev = kNoCard;
  cardtable cardops;
  // The device's value per period 108..907, indexed by the period: the software mixer's step or
  // the Gravis UltraSound's frequency control. Built by cardprep.
  std::array<std::uint16_t, kMaxPeriod + 1> fctab{};
  // The detection's results and the output buffers, shared by the devices.
  cardstate card;
  synchook synccmd;

  std::span<std::uint8_t> modbuf;  // the module buffer
  std::uint32_t modlen = 0;        // length of the file in it
  int patterns = 0;                // pattern count
  std::uint32_t sampleaddr = 0;    // address of the first sample's data in the buffer

  // Where the row being played was read (song position and row number), for traces and logs.
  std::uint8_t playpos = 0;
  std::uint8_t playrow = 0;

  // The buffer byte at a module-buffer address; nullptr outside the buffer.
  std::uint8_t* modaddr(std::uint32_t addr);
  std::uint8_t songlength() const { return modbuf[ps.ordoffset - 2]; }

 private:
  CardOps& op() { return cardops[carddev < kCardDevices ? carddev : kNoCard]; }

  void resetchannels();
  void rowstep(chanrec& c, const std::uint8_t* note);
  void takesample(chanrec& c, int s);
  void advance();
  void nextposition();
  void rowfx(chanrec& c);
  void tickfx(chanrec& c);
  void esub(chanrec& c);
  void invertloop(chanrec& c);
  void slideup(chanrec& c, std::uint8_t xx);
  void slidedown(chanrec& c, std::uint8_t xx);
  void portasetup(chanrec& c);
  void portastep(chanrec& c);
  void vibratostep(chanrec& c);
  void tremolostep(chanrec& c);
  void volslide(chanrec& c, std::uint8_t xy);
  void arpeggio(chanrec& c, int n);
  void sampleoffset(chanrec& c, std::uint8_t xx);
  void setspeed(std::uint8_t xx);
};

// The effect number and parameter of a channel's current `cmd`.
inline std::uint8_t effectof(const chanrec& c) { return (c.cmd >> 8) & 0x0F; }
inline std::uint8_t paramof(const chanrec& c) { return c.cmd & 0xFF; }

}  // namespace modshow
