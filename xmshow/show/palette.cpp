// DAC access through the write index (3C8h), read index (3C7h) and data port (3C9h); the DAC
// moves to the next entry after every third byte. Nothing here waits for the retrace.
#include "xmshow/show/palette.h"

#include <array>
#include <cstring>

#include "vpc/pc.h"

namespace xmshow {

namespace {

constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

using palette_bytes = std::array<std::uint8_t, kPaletteBytes>;

constexpr palette_bytes uniform(std::uint8_t v) {
  palette_bytes p{};
  for (auto& b : p) b = v;
  return p;
}

constexpr palette_bytes kFlashPalettes[5] = {uniform(50), uniform(54), uniform(57), uniform(60),
                                             uniform(63)};

}  // namespace

const std::uint8_t black_palette[kPaletteBytes] = {};
std::uint8_t saved_palette[kPaletteBytes] = {};

const std::uint8_t* flash_palette(int request) { return kFlashPalettes[request - 1].data(); }

void set_dac_range(const std::uint8_t* palette, int first_entry, int byte_count) {
  vpc::outp(kDacWriteIndex, static_cast<std::uint8_t>(first_entry));
  for (int i = 0; i < byte_count; ++i) vpc::outp(kDacData, palette[i]);
}

void save_palette() {
  vpc::outp(kDacReadIndex, 0);
  for (std::uint8_t& b : saved_palette) b = vpc::inp(kDacData);
}

void restore_palette() { set_dac_range(saved_palette, 0, kPaletteBytes); }

void reset_saved_palette() { std::memset(saved_palette, 0, sizeof saved_palette); }

}  // namespace xmshow
