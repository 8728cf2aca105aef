// Part 5, "voxel": the renderer, the column-filling copy to the screen, the camera's steps and
// the part's frame loop.
#include "modshow/effects/voxel.h"

#include <algorithm>
#include <cstring>

#include "modshow/effects/parts.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr int kPart = 5;

// Index i + 63: i runs -63..63, and depth row d touches only i = -d..d and the neighbours d - 1
// and -d + 1.
std::int16_t& nearrow(int i) { return cam.nearrow[static_cast<std::size_t>(i + 63)]; }

}  // namespace

void voxel() {
  const auto frame = vpc::mem(scrbuffptrp, kFrameBytes);
  const auto light = vpc::mem(lighttabptr, kLightvoxBytes);
  const auto land = vpc::mem(landscapeptr, kLandBytes);
  const auto cols = vpc::mem(div352ptr, kDiv352Bytes);
  const auto rows = vpc::mem(div32ptr, kDiv32Bytes);
  auto height = [&](int x, int y) {
    const std::size_t at = static_cast<std::size_t>(y << 8 | x) * 2;
    return land[at] | land[at + 1] << 8;
  };
  // 200 in a column means nothing drawn yet. A sample is drawn only above the column's current
  // top, so farther rows show only where they rise over nearer ones.
  ybuf.fill(kFrameH);

  // Keeps the eye above the ground under it: height / 8 + 20, capped at 255, plus 64. For example,
  // height 800 gives 100 + 20 + 64 = 184.
  const std::uint32_t floor =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(height(cam.xp & 255, cam.yp & 255)) / 8 + 20, 255) + 64;
  cam.zobs = std::max(cam.zobs, floor);

  const int dir = cam.dir & 255;
  const std::int16_t c = voxcos[static_cast<std::size_t>(dir)];
  const std::int16_t s = voxsin[static_cast<std::size_t>(dir)];
  // The tables peak at 256, so c x i plus d x s stays within 16 bits: at most 256 x 63 x 2 =
  // 32256.
  std::array<std::int16_t, 127> ci{}, si{};
  for (int i = -63; i <= 63; ++i) {
    ci[static_cast<std::size_t>(i + 63)] = static_cast<std::int16_t>(c * i);
    si[static_cast<std::size_t>(i + 63)] = static_cast<std::int16_t>(s * i);
  }
  const int x0 = cam.xp & 255, y0 = cam.yp & 255;
  const int zobs = static_cast<int>(cam.zobs);
  std::uint64_t tested = 0, drawn = 0;
  for (int d = 0; d < kDepths; ++d) {
    // Row d holds 2d + 1 samples, 4096 over all rows. Spans narrow from 364 columns at d = 0
    // (never drawn, as that exceeds 318) to 6 at d = 63.
    spanw = 360 / (2 * d + 1) + 4;
    const auto p = static_cast<std::int16_t>(d * c);
    const auto q = static_cast<std::int16_t>(d * s);
    // The row's new outermost positions start from their inner neighbours.
    nearrow(d) = nearrow(d - 1);
    nearrow(-d) = nearrow(-d + 1);
    for (int i = -d; i <= d; ++i) {
      const auto u = static_cast<std::int16_t>(ci[static_cast<std::size_t>(i + 63)] + q);
      const auto v = static_cast<std::int16_t>(p - si[static_cast<std::size_t>(i + 63)]);
      // u and v carry 8 fraction bits, so their high bytes step the map cell away from the
      // camera's, wrapping at 256.
      const int mx = (x0 + (u >> 8)) & 255;
      const int my = (y0 + (v >> 8)) & 255;
      const std::size_t col_at = static_cast<std::size_t>(((i + kLateral) * kDepths + d) * 2);
      const int sx = static_cast<std::int16_t>(cols[col_at] | cols[col_at + 1] << 8);
      const int h = height(mx, my);
      // The left height is the sample taken just before this one, and the near height is the same
      // i in the previous depth row. Both are updated before the visibility tests, so skipped
      // samples still shade their neighbours.
      const int left = cam.oz;
      const int near = nearrow(i);
      cam.oz = static_cast<std::int16_t>(h);
      nearrow(i) = static_cast<std::int16_t>(h);
      if (sx < 0 || sx + spanw > 318) continue;
      // Equal heights give index 128 x 256 + 128. Each height difference moves one byte of the
      // index, wrapping mod 256.
      const std::uint8_t colour =
          light[static_cast<std::size_t>(((near - h + 128) & 255) << 8 | ((left - h + 128) & 255))];
      // z = zobs - h / 8 must lie in -256..511. For example, zobs 184, h 800 and d 20 give 32 x 84
      // / 41 = 65, which is row 165. The clamped values 127 and -128 fall outside 0..199 and are
      // skipped.
      const int off = static_cast<std::int8_t>(rows[static_cast<std::size_t>((zobs - h / 8 - kDiv32Low) * kDepths + d)]);
      if (off > 99 || off < -100) continue;
      const int row = off + 100;
      tested += static_cast<std::uint64_t>(spanw);
      for (int x = sx; x < sx + spanw; ++x) {
        std::uint8_t& top = ybuf[static_cast<std::size_t>(x)];
        if (row < top) {
          top = static_cast<std::uint8_t>(row);
          frame[static_cast<std::size_t>(row * kFrameW + x)] = colour;
          ++drawn;
        }
      }
    }
  }
  vpc::work(vpc::Work::voxel_sample, kDepths * kDepths);
  vpc::work(vpc::Work::voxel_column_test, tested);
  vpc::work(vpc::Work::voxel_top_drawn, drawn);
}

void fillcolumns(const std::uint8_t* src, std::uint8_t* dst) {
  // Eight columns at a time: a byte mask of the drawn pixels picks between them and the
  // colours carried down from above.
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  std::array<std::uint64_t, kFrameW / 8> carried{};
  for (int row = 0; row < kFrameH; ++row) {
    for (int g = 0; g < kFrameW / 8; ++g) {
      const std::size_t at = static_cast<std::size_t>(row * kFrameW + g * 8);
      std::uint64_t v;
      std::memcpy(&v, src + at, 8);
      // A byte's top bit ends up set just when the byte is non-zero: its low seven bits plus 0x7F
      // reach the top bit unless all are 0, and never carry past it. A drawn pixel of colour 0
      // therefore counts as undrawn.
      const std::uint64_t drawn = ((v | ((v & kLow7) + kLow7)) & kHigh) >> 7;
      const std::uint64_t mask = drawn * 0xFF;
      std::uint64_t& c = carried[static_cast<std::size_t>(g)];
      c = (v & mask) | (c & ~mask);
      std::memcpy(dst + at, &c, 8);
    }
  }
}

void voxelblit() {
  const auto frame = vpc::mem(scrbuffptrp, kFrameBytes);
  std::array<std::uint8_t, kFrameBytes> screen;
  fillcolumns(frame.data(), screen.data());
  // `voxel` draws only tops into zeros, so the frame must be empty before the next one is drawn.
  std::fill(frame.begin(), frame.end(), std::uint8_t{0});
  vpc::vga_write_block(0, screen.data(), kFrameBytes);
  vpc::work(vpc::Work::column_fill_pixel, kFrameBytes);
  vpc::work(vpc::Work::memory_byte, kFrameBytes);
}

void camerastep() {
  // pair starts at 1 and alternates with -1, so the camera moves on the first call and on every
  // second call after it.
  cam.pair = -cam.pair;
  if (cam.pair >= 0) return;
  // Only the low byte changes, wrapping without touching the rest.
  cam.xp = static_cast<std::uint16_t>((cam.xp & 0xFF00) | ((cam.xp + sd_regs[1]) & 0xFF));
  cam.yp = static_cast<std::uint16_t>((cam.yp & 0xFF00) | ((cam.yp + sd_regs[2]) & 0xFF));
  cam.dir = static_cast<std::int32_t>((static_cast<std::uint32_t>(cam.dir) & 0xFFFFFF00u) |
                                      ((static_cast<std::uint32_t>(cam.dir) + sd_regs[3]) & 0xFF));
  const std::uint32_t target = sd_regs[4] + 100u;
  // The eye height moves one step toward sd_regs[4] + 100 on each move.
  if (cam.zobs < target) ++cam.zobs;
  else if (cam.zobs > target) --cam.zobs;
}

void camerasteps() {
  for (int n = frame_steps(); n > 0; --n) camerastep();
}

void voxelflight(int part, std::uint32_t clear, void (*show)()) {
  set_video_mode(0x13);
  // The frame starts empty, so the first picture shows no other part's leftovers.
  const auto frame = vpc::mem(scrbuffptrp, clear);
  std::fill(frame.begin(), frame.end(), std::uint8_t{0});
  vpc::work(vpc::Work::memory_byte, clear);
  time.store(0);
  wait_retrace_start();
  s2o();
  if (partnum() != part) return;
  setpall();
  wait_retrace_end();
  // Each pass shows the frame drawn in the previous pass, so the first pass shows the cleared
  // frame.
  do {
    show();
    vpc::frame_presented();
    voxel();
    camerasteps();
    wait_retrace_start();
    resetpall();
    wait_retrace_end();
    s2o();
  } while (partnum() == part);
  vpc::sti();
}

void mainvoxel() { voxelflight(kPart, kFrameBytes, &voxelblit); }

}  // namespace modshow
