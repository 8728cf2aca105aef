// The module file as the player reads it: the layout chosen by the signature at offset 1080,
// and the checks that make a file safe to play (a bad file is refused, out-of-range sample
// header values are clamped in place).
#pragma once
#include <cstdint>
#include <span>

namespace modshow {

constexpr std::uint32_t kSigOffset = 1080;
constexpr std::uint32_t kSampleHeaderSize = 30;
constexpr std::uint32_t kOrderCount = 128;
// Spare bytes behind the file in the module buffer.
constexpr std::uint32_t kModSpare = 128;

struct modlayout {
  std::uint32_t channels = 4;
  std::uint32_t samplecount = 15;
  std::uint32_t ordoffset = 472;
  std::uint32_t patoffset = 600;
};

// The 21 signatures in the order they are compared; entry 20 ("----") selects the old layout.
struct sigentry {
  char sig[5];
  std::uint32_t channels;
};
extern const sigentry sigtab[21];

// The layout that the 4 bytes at offset 1080 select (a file too short to hold them reads as the
// old layout).
modlayout readlayout(std::span<const std::uint8_t> file);

// 1 + the highest order entry taken as a signed byte.
int patterncount(std::span<const std::uint8_t> file, const modlayout& lay);

// Why a module cannot be played; kModOk when it can.
enum modfault {
  kModOk = 0,
  kModTooShort,       // shorter than its headers
  kModOrderEntry,     // an order entry of 128 or more at a position the song reaches
  kModPatternsShort,  // the patterns run past the end of the file
  kModCardMemory,     // the samples do not fit in the sound card's memory
};
const char* modfaultname(modfault f);

// Checks a module (the first `filelen` bytes of `buf`) and clamps its sample headers in place:
// finetune to its low nibble, volume to 64, sample lengths to the data present in the file,
// loops to lie within their sample (a zero-length loop or one starting past the end becomes no
// loop).
modfault checkmod(std::span<std::uint8_t> buf, std::uint32_t filelen, const modlayout& lay);

inline std::uint16_t be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline void putbe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

}  // namespace modshow
