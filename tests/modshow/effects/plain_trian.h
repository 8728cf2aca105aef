// The object part's triangle filler written plainly, for the tests that check what it draws and
// what it charges against an independent rendering.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

namespace modshow::testing {

// What the plain procedure drew: whether the triangle lies within the filler's limits (one that
// does not is left undrawn), and its rows and pixels.
struct PlainDrawn {
  bool inside = false;
  std::uint64_t rows = 0, pixels = 0;
};

// The triangle filler's procedure written plainly: the steps divided out as the tables hold
// them, one pixel at a time. Draws the triangle (x, y, u, v for each vertex) into `frame` (row r
// at offset (r + 65) x 320) from the 256 x 256 texture `tex`.
inline PlainDrawn plain_trian(const std::array<int, 4> (&in)[3], std::span<std::uint8_t> frame,
                              std::span<const std::uint8_t> tex) {
  struct V {
    int x, y, u, v;
  };
  V p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = {in[i][0], static_cast<std::int16_t>(in[i][1]), in[i][2], in[i][3]};
  for (const V& a : p) {
    if (a.y <= -64 || a.y >= 264 || a.x < 0 || a.x > 319) return {};
    if (a.u < 0 || a.u > 255 || a.v < 0 || a.v > 255) return {};
  }
  if (p[0].y == p[1].y && p[1].y == p[2].y) return {};
  // Top, middle, bottom: by row, the first-listed of equal rows on top, except that of two
  // upper vertices on one row the one with the greater column is the top.
  int order[3] = {0, 1, 2};
  const int y1 = p[0].y, y2 = p[1].y, y3 = p[2].y;
  if (y3 <= y1 && y1 <= y2)
    order[0] = 2, order[1] = 0, order[2] = 1;
  else if (y1 <= y2 && y2 <= y3 && y1 < y3)
    order[0] = 0, order[1] = 1, order[2] = 2;
  else if (y1 < y3 && y3 < y2)
    order[0] = 0, order[1] = 2, order[2] = 1;
  else if (y2 < y1 && y1 <= y3)
    order[0] = 1, order[1] = 0, order[2] = 2;
  else if (y3 <= y2 && y2 < y1)
    order[0] = 2, order[1] = 1, order[2] = 0;
  else
    order[0] = 1, order[1] = 2, order[2] = 0;
  if (p[order[0]].y == p[order[1]].y && p[order[1]].x > p[order[0]].x)
    std::swap(order[0], order[1]);
  const V t = p[order[0]], m = p[order[1]], b = p[order[2]];
  if (m.y - t.y > 63 || b.y - t.y > 63 || b.y - m.y > 63) return {};
  auto step = [](int d, int h) -> std::int32_t {
    return static_cast<std::int32_t>((std::int64_t{d} * 65536 + 32767) / std::max(h, 1));
  };
  for (int d : {m.x - t.x, b.x - t.x, b.x - m.x})
    if (d < -256 || d > 255) return {};
  struct Row {
    int y;
    std::int64_t sx, su, sv, lx, lu, lv;
  };
  std::vector<Row> rows;
  std::int64_t sx = std::int64_t{t.x} << 16, su = std::int64_t{t.u} << 16,
               sv = std::int64_t{t.v} << 16;
  std::int64_t lx = sx, lu = su, lv = sv;
  const int h1 = m.y - t.y, h2 = b.y - t.y, h3 = b.y - m.y;
  int y = t.y;
  if (h1 != 0) {
    for (; y < m.y; ++y) {
      rows.push_back({y, sx, su, sv, lx, lu, lv});
      lx += step(b.x - t.x, h2), lu += step(b.u - t.u, h2), lv += step(b.v - t.v, h2);
      sx += step(m.x - t.x, h1), su += step(m.u - t.u, h1), sv += step(m.v - t.v, h1);
    }
  } else {
    sx += step(m.x - t.x, 0), su += step(m.u - t.u, 0), sv += step(m.v - t.v, 0);
  }
  do {
    rows.push_back({y, sx, su, sv, lx, lu, lv});
    ++y;
    lx += step(b.x - t.x, h2), lu += step(b.u - t.u, h2), lv += step(b.v - t.v, h2);
    sx += step(b.x - m.x, h3), su += step(b.u - m.u, h3), sv += step(b.v - m.v, h3);
  } while (y < b.y);
  for (const Row& r : rows)
    if (std::abs((r.lx >> 16) - (r.sx >> 16)) > 63) return {};
  PlainDrawn drawn{true, rows.size(), 0};
  for (const Row& r : rows) {
    const int xs = static_cast<int>(r.sx >> 16), w = static_cast<int>((r.lx >> 16) - xs);
    const int n = std::abs(w);
    // The texel steps: the integer part of the difference over the width, truncated toward
    // zero in 16.16, as 32-bit additions.
    auto texstep = [n](std::int64_t from, std::int64_t to) {
      const std::int64_t q = (to - from) >> 16;
      return static_cast<std::uint32_t>(
          static_cast<std::int32_t>(n == 0 ? q * 65536 : q * 65536 / n));
    };
    const std::uint32_t du = texstep(r.su, r.lu), dv = texstep(r.sv, r.lv);
    auto u = static_cast<std::uint32_t>(r.su), v = static_cast<std::uint32_t>(r.sv);
    for (int k = 0; k <= n; ++k) {
      const int x = w >= 0 ? xs + k : xs - k;
      frame[static_cast<std::size_t>((r.y + 65) * 320 + x)] =
          tex[((v >> 16) & 0xFF) * 256 + ((u >> 16) & 0xFF)];
      u += du;
      v += dv;
    }
    drawn.pixels += static_cast<std::uint64_t>(n) + 1;
  }
  return drawn;
}

}  // namespace modshow::testing
