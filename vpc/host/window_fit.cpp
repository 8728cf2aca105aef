#include "vpc/host/window_fit.h"

#include <algorithm>
#include <cstdio>

namespace vpc::host {

WindowSize fit_window(int requested, int usable_w, int usable_h, int frame_w, int frame_h) {
  if (usable_w <= 0 || usable_h <= 0) return {320 * requested, 240 * requested, requested};
  const int room_w = usable_w - std::max(frame_w, 0), room_h = usable_h - std::max(frame_h, 0);
  for (int s = requested; s >= 1; --s)
    if (320 * s <= room_w && 240 * s <= room_h) return {320 * s, 240 * s, s};
  const int w = std::min(room_w, room_h * 4 / 3);
  return {std::max(w, 4), std::max(w * 3 / 4, 3), 0};
}

std::string fit_note(int requested, int usable_w, int usable_h, int frame_w, int frame_h, const WindowSize& got) {
  if (got.scale == requested) return "";
  char frame[80] = "";
  if (frame_w > 0 || frame_h > 0)
    std::snprintf(frame, sizeof frame, " with the window's frame (%d px across, %d px down)", frame_w, frame_h);
  char note[240];
  if (got.scale > 0)
    std::snprintf(note, sizeof note, "--scale %d does not fit the screen's usable %dx%d%s; the window is %dx%d (--scale %d)",
                  requested, usable_w, usable_h, frame, got.width, got.height, got.scale);
  else
    std::snprintf(note, sizeof note, "not even 320x240 fits the screen's usable %dx%d%s; the window is %dx%d", usable_w,
                  usable_h, frame, got.width, got.height);
  return note;
}

Rect picture_area(int out_w, int out_h) {
  Rect r;
  if (static_cast<long long>(out_w) * 3 <= static_cast<long long>(out_h) * 4) {
    r.w = out_w;
    r.h = out_w * 3 / 4;
  } else {
    r.h = out_h;
    r.w = out_h * 4 / 3;
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

bool shrinks(int pic_w, int pic_h, int area_w, int area_h) { return area_w < pic_w || area_h < pic_h; }

namespace {

// The share of source cell i (of n) in output cell o (of m), in units of 1/m of a source cell:
// source cell i spans [i*m, (i+1)*m) and output cell o spans [o*n, (o+1)*n) on a common axis.
struct Span {
  int first = 0, last = 0;  // the source cells that output cell o overlaps
};
Span span(int o, int n, int m) {
  return {o * n / m, std::min(n - 1, ((o + 1) * n - 1) / m)};
}
std::uint32_t overlap(int i, int o, int n, int m) {
  const int lo = std::max(i * m, o * n), hi = std::min((i + 1) * m, (o + 1) * n);
  return hi > lo ? static_cast<std::uint32_t>(hi - lo) : 0u;
}

}  // namespace

std::vector<std::uint8_t> shrink_box(const std::uint8_t* rgb, int w, int h, int out_w, int out_h) {
  // Across first: each row's sums carry a weight of w per source pixel's worth.
  std::vector<std::uint32_t> across(static_cast<std::size_t>(out_w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = rgb + static_cast<std::size_t>(y) * w * 3;
    std::uint32_t* dst = &across[static_cast<std::size_t>(y) * out_w * 3];
    for (int o = 0; o < out_w; ++o) {
      const Span s = span(o, w, out_w);
      std::uint32_t sum[3] = {0, 0, 0};
      for (int i = s.first; i <= s.last; ++i) {
        const std::uint32_t k = overlap(i, o, w, out_w);
        for (int c = 0; c < 3; ++c) sum[c] += k * row[i * 3 + c];
      }
      for (int c = 0; c < 3; ++c) dst[o * 3 + c] = sum[c];
    }
  }
  // Then down; the weights of an output pixel add up to w * h.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(out_w) * out_h * 3);
  const std::uint64_t total = static_cast<std::uint64_t>(w) * h;
  for (int o = 0; o < out_h; ++o) {
    const Span s = span(o, h, out_h);
    for (int x = 0; x < out_w * 3; ++x) {
      std::uint64_t sum = 0;
      for (int i = s.first; i <= s.last; ++i)
        sum += static_cast<std::uint64_t>(overlap(i, o, h, out_h)) * across[static_cast<std::size_t>(i) * out_w * 3 + x];
      out[static_cast<std::size_t>(o) * out_w * 3 + x] = static_cast<std::uint8_t>((sum + total / 2) / total);
    }
  }
  return out;
}

}  // namespace vpc::host
