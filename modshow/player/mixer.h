// The software mixer of the devices without voices of their own (Sound Blaster, Sound Blaster
// Pro, DAC and PC speaker): the module's channels are mixed into `dmaring`, an 8 KB ring of
// unsigned 8-bit output bytes (80h = silence), a chunk at a time from the output interrupt, so
// that every player tick lasts exactly `ticklen` output bytes.
//
// Volume is a table lookup (`voltab`, one row per volume 0..64, already divided by the device's
// channel divisor so that the voices' sum stays within a signed byte); pitch is a 22.10 fixed
// point step per output byte (`fctab`, by period), with no filtering.
//
// Sample addresses are module-buffer addresses; the mixer reads them through the player's buffer
// and plays anything outside it (a sample cut short, an address past the end) as silence.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "modshow/player/playstate.h"

namespace modshow {

class Player;

constexpr std::uint32_t kRingBytes = 8192;
constexpr std::uint32_t kRingHalf = 4096;
constexpr std::uint32_t kVolRows = 65;                // volumes 0..64
constexpr std::uint32_t kVoltabBytes = kVolRows * 256;  // 16640 = 4100h
constexpr std::uint32_t kMixedVoices = 8;             // channels 8 and up are not heard
constexpr std::uint32_t kSilenceLen = 28;
// The address by which a voice names `silencerun`, the loop of every sample that does not loop.
// It lies above any module-buffer address the machine can hand out.
constexpr std::uint32_t kSilenceRun = 0xFFFFFF00u;
constexpr std::uint32_t kFillsbMax = 251;   // bytes per fillsb call at most
constexpr std::uint32_t kBlockBytes = 256;  // fillblock mixes up to the next 256-byte boundary

// Output bytes per player tick at `tempo` (32..255) on the mono devices: 441 at tempo 125.
constexpr std::uint32_t mixticklen(std::uint32_t tempo) {
  return 1323000u / (24u * (tempo != 0 ? tempo : 1u));
}

// The mixer's step for period p (108..907): the sample rate of a note at that period over the
// nominal output rate of 21504 Hz, in 1/1024 of a sample per output byte, rounded.
std::uint16_t mixstep(std::uint32_t period);

// Fills `voltab` (kVoltabBytes) for `divisor`: rows 0..63 hold the high byte of
// (4 x volume x sample) / divisor, row 64 sample / divisor (quotients truncated toward zero).
void mkvoltab(std::span<std::uint8_t> voltab, std::uint32_t divisor);

struct mixvoice {
  std::uint32_t sampptr = 0;  // address of the run being played
  std::uint32_t runlen = 0;   // bytes in the run
  std::uint32_t loopptr = 0;  // where playing continues when the run ends
  std::uint32_t looplen = 0;  // bytes in the loop
  std::uint32_t pos = 0;      // 22.10: index in the run x 1024 + fraction
  std::uint32_t step = 0;     // added to pos per output byte
  std::uint32_t side = 0;     // 0 left, 1 right (stereo only)
  std::uint8_t volume = 0;    // 0..64, the voltab row
  std::uint8_t restart = 0;   // the next mixing call starts the voice at position 0
};

class Mixer {
 public:
  // The ring (kRingBytes) and the voltab block (kVoltabBytes or more) the mixer works on: in the
  // machine's memory when a device plays, any memory in tests.
  void attach(std::span<std::uint8_t> ring, std::span<std::uint8_t> voltab);
  bool attached() const { return ring_.size() == kRingBytes; }

  // Builds voltab for `divisor` and fills the player's fctab with the mixer steps.
  void mktables(Player& p, std::uint32_t divisor);
  // Clears the ring, sets the first write position and leaves no bytes in the tick, so that the
  // first fill begins with a player tick. `stereo` selects mixstereo (Sound Blaster Pro).
  void start(std::uint32_t firstwrite, bool stereo);

  // cardupdate of the mixer devices: takes the tick's voice settings from the player's channels
  // and restarts the tick's byte budget.
  void setvoices(Player& p);
  // Mixes the next chunk of at most 251 bytes of the current tick (Sound Blaster timer).
  void fillsb(Player& p);
  // Mixes up to the next 256-byte boundary of the ring within the current tick.
  void fillblock(Player& p);
  // Mixes up to the next 256-byte boundary, running as many player ticks as that takes: one
  // for ticks of 256 bytes or more, several when the tempo makes ticks shorter than a block, so
  // the writer keeps pace with the output at any tempo.
  void fillticks(Player& p);

  std::array<mixvoice, kMaxChannels> voice{};
  std::uint32_t ringwrite = 0;  // next ring position to be mixed
  std::uint32_t tickleft = 0;   // bytes still to be mixed in this tick
  std::uint32_t ticklen = mixticklen(125);
  std::uint32_t chunklen = 0;   // byte count of the current mixing call
  bool stereo = false;          // mixroutine: mixmono (false) or mixstereo (true)

  std::span<std::uint8_t> ring() const { return ring_; }

 private:
  void mixsegment(Player& p, std::uint32_t at, std::uint32_t n);
  void mixmono(Player& p);
  void mixstereo(Player& p);
  void mixvoiceinto(Player& p, mixvoice& v, std::uint8_t* out, std::uint32_t n,
                    std::uint32_t stride, bool add);

  std::span<std::uint8_t> ring_;
  std::span<std::uint8_t> voltab_;
  std::uint32_t mixat_ = 0;  // ring position of the segment being mixed
};

}  // namespace modshow
