// The four picture slots: image areas of 65536 bytes (a 256x256 texture, or a 320x200 picture
// in the first 64000 bytes) and palettes of 768 bytes (red, green, blue, each 0-63), in two
// tables indexed by slot number. Slots 0 and 2 start with built-in textures and palettes.
#pragma once
#include <cstdint>

#include "xmshow/show/palette.h"

namespace xmshow {

inline constexpr int kPictureSlots = 4;
inline constexpr std::uint32_t kSlotImageBytes = 65536;

extern std::uint8_t slot_images[kPictureSlots][kSlotImageBytes];
extern std::uint8_t slot_palettes[kPictureSlots][kPaletteBytes];

// Puts the slots back as at program start: the built-in textures in slots 0 and 2, zeros in
// slots 1 and 3 (for a second run in one process).
void reset_picture_slots();

}  // namespace xmshow
