#include "modshow/effects/lens.h"

#include <algorithm>

#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

lensstate lens;

namespace {
constexpr std::int32_t kScreen = 64000;
constexpr std::int32_t kPicBytes = 320 * kLensPicRows;

void setlenspal() { write_dac(lens_data().pal); }

// Waits for the start of the next vertical retrace.
void waitretrace() {
  wait_retrace_end();
  wait_retrace_start();
}
}  // namespace

void movelens() {
  lens.lensx = static_cast<std::int16_t>(lens.lensx + lens.lensdx);
  if (lens.lensx == 200 || lens.lensx == -10) lens.lensdx = static_cast<std::int16_t>(-lens.lensdx);
  const std::uint32_t frame = (time.load() + static_cast<std::uint32_t>(kFrameAllowance)) /
                              static_cast<std::uint32_t>(framestep);
  if (frame >= static_cast<std::uint32_t>(kLensFrames)) {
    lens.lensdone = 1;
    time.store(0);
    return;
  }
  lens.lensy = lens_data().path[frame];
}

// The screen columns first..last that lens row r covers at the current position, clipped to
// the screen; false when the row lies above or below the screen or wholly beside it.
static bool lens_span(std::int32_t r, std::int32_t& y, std::int32_t& first, std::int32_t& last) {
  y = static_cast<std::int32_t>(lens.lensy) - 21 + r;
  if (y < 0 || y >= 200) return false;
  const std::int32_t w = lens_data().rows[static_cast<std::size_t>(r)];
  first = std::max<std::int32_t>(64 - w, -lens.lensx);
  last = std::min<std::int32_t>(64 + w - 1, 319 - lens.lensx);
  return first <= last;
}

// Row by row over the lens box: rows outside the screen are skipped, and so are the columns
// left of 0 and right of 319 (a row never wraps to the other side of the screen). A source
// pixel before or after the picture reads its first or last pixel.
void drawlens_into(std::span<std::uint8_t, 64000> screen) {
  const lensdata& d = lens_data();
  const std::int32_t box = (static_cast<std::int32_t>(lens.lensy) - 21) * 320 + lens.lensx;
  std::uint32_t drawn = 0;
  for (std::int32_t r = 0; r < kLensSize; ++r) {
    std::int32_t y, first, last;
    if (!lens_span(r, y, first, last)) continue;
    const std::int32_t rowstart = y * 320 + lens.lensx;
    for (std::int32_t c = first; c <= last; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * kLensSize + c);
      const std::int32_t src = std::clamp<std::int32_t>(box + d.map[i], 0, kPicBytes - 1);
      screen[static_cast<std::size_t>(rowstart + c)] =
          static_cast<std::uint8_t>(d.pic[static_cast<std::size_t>(src)] | d.tint[i]);
    }
    drawn += static_cast<std::uint32_t>(last - first + 1);
  }
  vpc::work(vpc::Work::lens_pixel, drawn);
}

void drawlens() {
  // Drawn into a scratch screen; only the lens's spans reach video memory.
  static std::array<std::uint8_t, 64000> screen;
  drawlens_into(screen);
  for (std::int32_t r = 0; r < kLensSize; ++r) {
    std::int32_t y, first, last;
    if (!lens_span(r, y, first, last)) continue;
    const auto at = static_cast<std::uint32_t>(y * 320 + lens.lensx + first);
    vpc::vga_write_block(at, screen.data() + at, static_cast<std::uint32_t>(last - first + 1));
  }
}

void inittrala() {}

void maintrala() {
  time.store(0);
  set_video_mode(0x13);
  setlenspal();
  movelens();
  vpc::vga_write_block(0, lens_data().pic.data(), kScreen);
  for (;;) {
    drawlens();
    vpc::frame_presented();
    waitretrace();
    movelens();
    if (lens.lensdone != 0) return;
    if (time.load() == 0) time.store(static_cast<std::uint32_t>(framestep));
  }
}

void reset_lens() { lens = {}; }

}  // namespace modshow
