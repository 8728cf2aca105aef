// The start and stop of the music: the module read whole into memory, the output ring placed
// in conventional memory, the device detected and started.
#pragma once
#include <cstdint>
#include <span>

#include "modshow/player/player.h"

namespace modshow {

constexpr std::uint32_t kDmaRingSize = 8192;
constexpr std::uint32_t kConvBlockSize = 16384;  // 400h paragraphs
constexpr std::uint32_t kVoltabSize = 0x4100;

// Start of `dmaring` in a conventional block at linear address `base`: the base itself, or the
// next 64 KB boundary when the 8 KB from the base would cross one.
std::uint32_t placering(std::uint32_t base);

// What the start needs from the kernel and the machine.
class PlayHost {
 public:
  virtual ~PlayHost() = default;
  // Opens, measures and reads "coplurd.mod" into a getmem block of its length + 128 bytes;
  // returns that block and sets `addr` (its linear address) and `filelen`. A file that cannot be
  // opened or read ends the program (the kernel's file error exit).
  virtual std::span<std::uint8_t> loadmodule(std::uint32_t& addr, std::uint32_t& filelen) = 0;
  // DOS allocate memory of 400h paragraphs; the block's linear base.
  virtual std::uint32_t convalloc() = 0;
  // getmem: a block of `size` bytes; its linear address.
  virtual std::uint32_t getmem(std::uint32_t size) = 0;
};

// Where the device layer finds its buffers after startplay.
struct playbuffers {
  std::uint32_t dmaring = 0;  // linear address of the 8 KB output ring
  std::uint32_t voltab = 0;   // linear address of the 4100h-byte volume table block
};

// Loads the module and starts the music. False when the module cannot be played; the kernel
// then ends the program with "Error loading !!!" and status 255.
bool startplay(Player& p, PlayHost& host, playbuffers& bufs);
// Stops the device and restores what it changed.
void stopplay(Player& p);

}  // namespace modshow
