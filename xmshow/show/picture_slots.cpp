// The picture slots and the built-in textures of slots 0 and 2: two environment maps (a bright
// highlight over a darker lower half, in a cool chrome ramp; a ringed highlight in a gold ramp)
// on colours 0-127. Both palettes repeat their 128 entries in 128-255.
#include "xmshow/show/picture_slots.h"

#include <algorithm>
#include <cstring>

namespace xmshow {

std::uint8_t slot_images[kPictureSlots][kSlotImageBytes];
std::uint8_t slot_palettes[kPictureSlots][kPaletteBytes];

namespace {

int isqrt(int n) {
  int r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

int clamp127(int v) { return std::clamp(v, 0, 127); }

// Distance of texel (x, y) from the texture's centre, 0-181.
int centre_distance(int x, int y) {
  const int u = x - 128, v = y - 128;
  return isqrt(u * u + v * v);
}

// A shiny sphere's reflection: bright in the middle, the lower half shading off smoothly to
// two thirds (a ground without an edge: the map's rows show as lines across the object, so a
// step or a line in them would cut every frame), a soft second light at the upper left.
std::uint8_t chrome_texel(int x, int y) {
  const int d = centre_distance(x, y);
  int c = 127 - d * 110 / 181;
  if (y > 120) c = c * (405 - (y - 120)) / 405;  // 1 at row 120, 2/3 at row 255
  const int lu = x - 80, lv = y - 70;             // second light
  const int ld = isqrt(lu * lu + lv * lv);
  if (ld < 24) c += (24 - ld) * 2;
  return static_cast<std::uint8_t>(clamp127(c));
}

// Polished metal with concentric rings that brighten toward the centre.
std::uint8_t gold_texel(int x, int y) {
  const int d = centre_distance(x, y);
  const int ring = (d * 3 / 2) & 31;
  const int rim = ring < 16 ? ring : 31 - ring;  // a triangle wave 0-15
  return static_cast<std::uint8_t>(clamp127(112 - d * 3 / 4 + rim));
}

// A 128-step ramp from (from) to (to), repeated in entries 128-255. The channel `late` rises
// along t squared, so it only comes in toward the highlights (red for chrome, blue for gold).
void ramp_palette(std::uint8_t* p, const int (&from)[3], const int (&to)[3], int late) {
  for (int i = 0; i < 256; ++i) {
    const int t = i & 127;
    for (int c = 0; c < 3; ++c) {
      const int step = c == late ? t * t / 127 : t;
      p[3 * i + c] = static_cast<std::uint8_t>(from[c] + (to[c] - from[c]) * step / 127);
    }
  }
}

void fill_builtin_textures() {
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      slot_images[0][256 * y + x] = chrome_texel(x, y);
      slot_images[2][256 * y + x] = gold_texel(x, y);
    }
  ramp_palette(slot_palettes[0], {4, 6, 14}, {63, 63, 63}, 0);
  ramp_palette(slot_palettes[2], {10, 5, 0}, {63, 54, 40}, 2);
}

struct builtin_filler {
  builtin_filler() { fill_builtin_textures(); }
} const fill_at_start;

}  // namespace

void reset_picture_slots() {
  std::memset(slot_images, 0, sizeof slot_images);
  std::memset(slot_palettes, 0, sizeof slot_palettes);
  fill_builtin_textures();
}

}  // namespace xmshow
