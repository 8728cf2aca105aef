#include "xmshow/scenes/intro.h"

#include "vpc/pc.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"

namespace xmshow {

namespace {

constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;
constexpr std::uint32_t kRow = 320;
constexpr std::uint16_t kHalf = 32000;        // picture row 100
constexpr std::uint16_t kScreenEnd = 64000;  // the first byte after the visible screen
constexpr std::uint16_t kJoltStart = 320;     // 4 rows: the CRTC counts in 4-byte units
constexpr int kFadeSteps = 64;
constexpr int kDissolveSteps = 255;

void wait_retraces(int n) {
  for (int i = 0; i < n; ++i) wait_retrace();
}

}  // namespace

intro_state_record intro_state{};

void reset_intro() { intro_state = {}; }

void set_start_address(std::uint16_t value) {
  vpc::outp(kCrtcIndex, 0x0C);
  vpc::outp(kCrtcData, static_cast<std::uint8_t>(value >> 8));
  vpc::outp(kCrtcIndex, 0x0D);
  vpc::outp(kCrtcData, static_cast<std::uint8_t>(value & 0xFF));
}

void set_slot3_palette() { set_dac_range(slot_palettes[3], 0, kPaletteBytes); }

// The lower half moves up a row: picture rows from 100 on, landing one row higher each step.
// Its last row lands at screen row 200, in video memory past the visible screen.
void slide_bottom_half() {
  intro_state.bottom_offset = static_cast<std::uint16_t>(intro_state.bottom_offset - kRow);
  vpc::vga_write_block(intro_state.bottom_offset, slot_images[3] + kHalf, intro_state.bottom_rows * kRow);
}

// The upper half moves down a row: picture rows from one row earlier, landing at the top.
void slide_top_half() {
  intro_state.top_offset = static_cast<std::uint16_t>(intro_state.top_offset - kRow);
  vpc::vga_write_block(0, slot_images[3] + intro_state.top_offset, intro_state.top_rows * kRow);
}

void fade_slot3_palette_step() {
  std::uint8_t* p = slot_palettes[3];
  for (int i = kPaletteBytes - 1; i >= 0; --i)
    if (p[i] != 0) --p[i];
  vpc::work(vpc::Work::memory_byte, kPaletteBytes);
  set_slot3_palette();
}

void intro_reveal() {
  set_mode13();
  intro_state.top_offset = kHalf;
  intro_state.top_rows = 2;
  intro_state.bottom_rows = 1;
  set_slot3_palette();
  intro_state.bottom_offset = kScreenEnd;
  do {
    ++intro_state.top_rows;
    ++intro_state.bottom_rows;
    slide_bottom_half();
    slide_top_half();  // second, so it wins where the halves overlap
    vpc::frame_presented();
    wait_retraces(2);
  } while (intro_state.bottom_rows != 100);
  set_start_address(kJoltStart);
  wait_retraces(3);
  set_start_address(0);
  for (int i = 0; i < kFadeSteps; ++i) {
    fade_slot3_palette_step();
    vpc::frame_presented();
    ++intro_state.fade_count;
    wait_retraces(4);
  }
}

void dissolve_step() {
  const std::uint8_t* map = slot_images[1];
  const std::uint8_t* picture = slot_images[3];
  std::uint8_t* frame = vpc::mem(block_selectors[0], 0, kPictureBytes).data();
  const std::uint8_t threshold = intro_state.dissolve_threshold;
  // Every byte written back, as it was below the threshold: a select in vector code, no branch.
  for (std::uint32_t i = 0; i < kPictureBytes; ++i) {
    const std::uint8_t shown = picture[i], kept = frame[i];
    frame[i] = map[i] >= threshold ? shown : kept;
  }
  // A byte compared and one of two copied: an effect pixel each.
  vpc::work(vpc::Work::effect_pixel, kPictureBytes);
  show_block(block_selectors[0]);
  --intro_state.dissolve_threshold;
}

void dissolve_in() {
  set_mode13();
  clear_block(block_selectors[0]);
  set_slot3_palette();
  intro_state.dissolve_threshold = 255;
  intro_state.dissolve_steps = 0;
  for (int i = 0; i < kDissolveSteps; ++i) {
    ++intro_state.dissolve_steps;
    dissolve_step();
  }
}

}  // namespace xmshow
