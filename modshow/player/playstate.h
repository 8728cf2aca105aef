// The player's records: one `chanrec` per channel and the `playstate` of the song.
#pragma once
#include <cstdint>

namespace modshow {

constexpr int kMaxChannels = 32;
constexpr int kMaxSamples = 31;
constexpr int kRowsPerPattern = 64;

// Per-channel state. The device layer reads sampstart, samplen, loopstart, looplen, volume,
// outperiod, trigger (clearing it) and pan.
struct chanrec {
  std::uint16_t note = 0;        // bits 12-15 sample high nibble, bits 0-11 note period
  std::uint16_t cmd = 0;         // bits 12-15 sample low nibble, 8-11 effect, 0-7 parameter
  std::uint32_t sampstart = 0;   // device address of the sample data; 0 = no sample taken yet
  std::uint16_t samplen = 0;     // words to play before the loop takes over
  std::uint32_t loopstart = 0;   // device address of the loop
  std::uint16_t looplen = 0;     // loop length in words
  std::uint16_t period = 0;      // base period; slides and portamentos change it
  std::uint8_t finetune = 0;     // 0..15, the row of periodtab
  std::uint8_t volume = 0;       // 0..64
  std::uint16_t outperiod = 0;   // period of this tick: 0 before the first note
  std::uint8_t portadir = 0;     // 0: period rises toward the target, 1: it falls
  std::uint8_t portaspeed = 0;
  std::uint16_t wantperiod = 0;  // tone portamento target, 0 = none
  std::uint8_t vibcmd = 0;       // speed (high nibble), depth (low nibble)
  std::uint8_t vibpos = 0;
  std::uint8_t tremcmd = 0;
  std::uint8_t trempos = 0;
  std::uint8_t wavectrl = 0;     // bits 0-1 vibrato wave, bit 2 keep vibpos, 4-5 tremolo, bit 6
  std::uint8_t glissfunk = 0;    // low nibble glissando, high nibble invert-loop speed
  std::uint8_t offsetcmd = 0;
  std::uint8_t looprow = 0;
  std::uint8_t loopcount = 0;
  std::uint8_t funkpos = 0;
  std::uint32_t funkptr = 0;     // device address of the loop byte inverted last
  std::uint8_t trigger = 0;      // 1 = start the sample at the next device update
  std::uint8_t pan = 0;          // 0..15
};

struct playstate {
  // Set up by the loader.
  std::uint32_t modptr = 0;      // address of the module buffer
  std::uint32_t channels = 4;    // 2..32
  std::uint32_t rowsize = 16;
  std::uint32_t patsize = 1024;
  std::uint32_t samplecount = 31;
  std::uint32_t ordoffset = 952;
  std::uint32_t patoffset = 1084;
  std::uint16_t isrdata = 0;     // data selector for the sound interrupt handlers
  // Song state.
  std::uint8_t speed = 6;
  std::uint8_t tempo = 125;
  std::uint8_t tick = 0;
  std::uint8_t songpos = 0;
  std::uint8_t breakrow = 0;
  std::uint8_t jumpflag = 0;
  std::uint8_t loopflag = 0;
  std::uint8_t slidemask = 0xFF;
  std::uint8_t delayset = 0;
  std::uint8_t delaycount = 0;
  std::uint32_t rowpos = 0;      // byte offset of the current row in its pattern
};

}  // namespace modshow
