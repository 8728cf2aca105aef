/*
 * Puts the slot 0 picture on screen once per section. show_picture_rgb splits each pixel's palette
 * colour into red, green and blue planes and writes them to page 0 while the black page is shown.
 * The fade path relies on fade_palette as shared state: it starts all white, and each fade_step
 * moves it one unit toward the slot 0 palette and loads it into the DAC.
 */
#include "xmshow/scenes/picture_display.h"

#include <vector>

#include "vpc/pc.h"
#include "xmshow/scenes/rgb_display.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"

namespace xmshow {

namespace {

constexpr int kFirstPictureRow = 31;
constexpr int kFadeSteps = 63;

std::array<std::uint8_t, 768> white_palette() {
  std::array<std::uint8_t, 768> p;
  p.fill(63);
  return p;
}

}  // namespace

std::array<std::uint8_t, 768> fade_palette = white_palette();

void show_picture_rgb() {
  set_crtc_start(kRgbPageBytes);
  constexpr std::size_t kShown = kRgbWidth * kRgbShownRows;
  std::vector<std::uint8_t> red(kShown), green(kShown), blue(kShown);
  // Skips the picture's first 31 rows, so the 133 shown rows are rows 31-163.
  const std::uint8_t* image = slot_images[0] + kRgbWidth * kFirstPictureRow;
  const std::uint8_t* palette = slot_palettes[0];
  for (std::size_t s = 0; s < kShown; ++s) {
    const std::uint8_t* c = palette + 3 * image[s];
    red[s] = c[0];
    green[s] = c[1];
    blue[s] = c[2];
  }
  vpc::work(vpc::Work::effect_pixel, kShown);
  // Page 0 is drawn while the CRTC shows the other page, and the start is set back to 0
  // afterwards.
  write_rgb_rows(0, red, green, blue);
  set_crtc_start(0);
  vpc::frame_presented();
}

void fade_step() {
  const std::uint8_t* target = slot_palettes[0];
  for (int i = kPaletteBytes - 1; i >= 0; --i)
    if (fade_palette[static_cast<std::size_t>(i)] != target[i]) --fade_palette[static_cast<std::size_t>(i)];
  vpc::work(vpc::Work::memory_byte, kPaletteBytes);
  set_dac_range(fade_palette.data(), 0, kPaletteBytes);
}

void show_picture_fade_in() {
  vpc::Regs r;
  r.set_ax(0x0013);
  vpc::int86(0x10, r);
  // The mode set reloads the DAC, so the first step goes in before the picture to make it appear
  // near white.
  fade_step();
  vpc::vga_write_block(0, slot_images[0], kPictureBytes);
  vpc::frame_presented();
  for (int k = 0; k < kFadeSteps; ++k) {
    fade_step();
    wait_retrace();
    vpc::frame_presented();  // the screen changes by its colours
  }
}

void reset_picture_display() { fade_palette = white_palette(); }

}  // namespace xmshow
