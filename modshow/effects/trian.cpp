#include "modshow/effects/trian.h"

#include <algorithm>
#include <cstdlib>

namespace modshow {

std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
std::int32_t TX1 = 0, TX2 = 0, TX3 = 0, TY1 = 0, TY2 = 0, TY3 = 0;
std::uint8_t* VIDEOSTART = nullptr;
std::uint16_t TEXTURESEL = 0;
std::span<const std::uint8_t> texture;
std::array<std::uint8_t*, kTabyEntries> taby{};
trianwork_t trianwork;

namespace {

constexpr int kTopRow = -64;     // rows at or above this, or at or below kBottomRow, are skipped
constexpr int kBottomRow = 264;
constexpr int kMaxEdgeRows = 63;
constexpr int kMinDifference = -256;  // the differences DIVS and RDIVS have entries for
constexpr int kMaxDifference = 255;
constexpr int kMaxSpanWidth = 63;  // the widths RDIVS has entries for
constexpr int kLastColumn = kFrameWidth - 1;

struct vertex {
  std::int32_t x, y, u, v;
};

// Column, texture column and texture row of an edge, in 16.16.
struct edge {
  std::int32_t x, u, v;
  void step(const edge& by) {
    x += by.x;
    u += by.u;
    v += by.v;
  }
};

edge steps(const vertex& from, const vertex& to, int rows) {
  return {divs(to.x - from.x, rows), divs(to.u - from.u, rows), divs(to.v - from.v, rows)};
}

// The RDIVS step, back in 16.16.
std::uint32_t span_step(std::int32_t q, int n) {
  const std::uint32_t s = rdivs(q, n);
  return (s << 16) | (s >> 16);
}

// One row from the short edge s toward the long edge l: |w| + 1 texels, u and v stepped in
// 16.16 and wrapping at 256 in both directions.
void span(std::uint8_t* row, const edge& s, const edge& l) {
  const std::int32_t xs = s.x >> 16;
  const std::int32_t xl = l.x >> 16;
  const std::int32_t w = xl - xs;
  const int n = std::abs(w);
  // Within the triangle limits both ends lie on the row; a span that would not is left out.
  if (xs < 0 || xs > kLastColumn || xl < 0 || xl > kLastColumn || n > kMaxSpanWidth) return;
  const std::int32_t qu = (l.u - s.u) >> 16;
  const std::int32_t qv = (l.v - s.v) >> 16;
  if (qu < kMinDifference || qu > kMaxDifference || qv < kMinDifference || qv > kMaxDifference)
    return;
  const std::uint32_t du = span_step(qu, n);
  const std::uint32_t dv = span_step(qv, n);
  auto u = static_cast<std::uint32_t>(s.u);
  auto v = static_cast<std::uint32_t>(s.v);
  const int dir = w >= 0 ? 1 : -1;
  std::uint8_t* p = row + xs;
  for (int k = 0; k <= n; ++k) {
    *p = texture[((v >> 16) & 0xFF) << 8 | ((u >> 16) & 0xFF)];
    p += dir;
    u += du;
    v += dv;
  }
  trianwork.pixels += static_cast<std::uint64_t>(n) + 1;
  trianwork.spans += 1;
}

bool within_limits(const vertex (&v)[3]) {
  for (const vertex& a : v) {
    if (a.y <= kTopRow || a.y >= kBottomRow) return false;
    if (a.x < 0 || a.x > kLastColumn) return false;
    if (a.u < 0 || a.u > 255 || a.v < 0 || a.v > 255) return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (std::abs(v[i].y - v[(i + 1) % 3].y) > kMaxEdgeRows) return false;
  }
  return true;
}

bool difference_in_table(std::int32_t d) { return d >= kMinDifference && d <= kMaxDifference; }

// The rows of a triangle from its top vertex down: the span of each row is handed to `draw`
// with the row's address and the short and long edges. The rows drawn are top..bottom - 1,
// and the bottom row too when the middle vertex shares it.
template <class Draw>
void walk(const vertex& top, const vertex& mid, const vertex& bot, Draw&& draw) {
  const int h1 = mid.y - top.y;
  const int h2 = bot.y - top.y;
  const int h3 = bot.y - mid.y;
  const edge upper = steps(top, mid, h1);
  const edge along = steps(top, bot, h2);
  const edge lower = steps(mid, bot, h3);

  edge s{top.x << 16, top.u << 16, top.v << 16};
  edge l = s;
  std::uint8_t* row = taby[static_cast<std::size_t>(top.y + kTabyBias)];
  std::uint8_t* const middle = taby[static_cast<std::size_t>(mid.y + kTabyBias)];
  std::uint8_t* const bottom = taby[static_cast<std::size_t>(bot.y + kTabyBias)];
  if (h1 != 0) {
    do {
      draw(row, s, l);
      row += kFrameWidth;
      l.step(along);
      s.step(upper);
    } while (row != middle);
  } else {
    s.step(upper);
  }
  do {
    draw(row, s, l);
    row += kFrameWidth;
    l.step(along);
    s.step(lower);
  } while (row < bottom);
}

// Whether every span of the triangle is at most kMaxSpanWidth wide. Each edge's column stays
// between its end vertices' columns, so a triangle no wider than that needs no walk.
bool spans_in_table(const vertex& top, const vertex& mid, const vertex& bot) {
  const std::int32_t lo = std::min({top.x, mid.x, bot.x});
  const std::int32_t hi = std::max({top.x, mid.x, bot.x});
  if (hi - lo <= kMaxSpanWidth) return true;
  bool fits = true;
  walk(top, mid, bot, [&](std::uint8_t*, const edge& s, const edge& l) {
    fits = fits && std::abs((l.x >> 16) - (s.x >> 16)) <= kMaxSpanWidth;
  });
  return fits;
}

}  // namespace

void inittaby() {
  for (int i = 0; i < kTabyEntries; ++i) {
    int row = i - kTabyBias;
    if (row < -kFrameMarginRows) row = -kFrameMarginRows;
    if (row > 199 + kFrameMarginRows) row = 199 + kFrameMarginRows;
    taby[static_cast<std::size_t>(i)] = VIDEOSTART + row * kFrameWidth;
  }
}

void trian() {
  const vertex in[3] = {
      {X1, static_cast<std::int16_t>(Y1), TX1, TY1},
      {X2, static_cast<std::int16_t>(Y2), TX2, TY2},
      {X3, static_cast<std::int16_t>(Y3), TX3, TY3},
  };
  if (texture.size() < kTextureBytes || !within_limits(in)) return;
  const std::int32_t y1 = in[0].y, y2 = in[1].y, y3 = in[2].y;
  if (y1 == y2 && y2 == y3) return;

  // Top, middle and bottom by row; ties fall as the table below has them.
  int t, m, b;
  if (y3 <= y1 && y1 <= y2) {
    t = 2, m = 0, b = 1;
  } else if (y1 <= y2 && y2 <= y3 && y1 < y3) {
    t = 0, m = 1, b = 2;
  } else if (y1 < y3 && y3 < y2) {
    t = 0, m = 2, b = 1;
  } else if (y2 < y1 && y1 <= y3) {
    t = 1, m = 0, b = 2;
  } else if (y3 <= y2 && y2 < y1) {
    t = 2, m = 1, b = 0;
  } else {
    t = 1, m = 2, b = 0;
  }
  // A flat top: the upper vertex with the greater column is the top, so the short edge starts
  // at the left one and every row runs rightward.
  if (in[t].y == in[m].y && in[m].x > in[t].x) {
    const int keep = t;
    t = m;
    m = keep;
  }
  const vertex& top = in[t];
  const vertex& mid = in[m];
  const vertex& bot = in[b];
  // Edges wider than the division tables reach, or a span wider than the span steps reach:
  // the triangle is left out whole.
  if (!difference_in_table(mid.x - top.x) || !difference_in_table(bot.x - top.x) ||
      !difference_in_table(bot.x - mid.x) || !spans_in_table(top, mid, bot))
    return;
  // A lambda rather than the function itself, so that the span is inlined into the row loop.
  walk(top, mid, bot, [](std::uint8_t* row, const edge& s, const edge& l) { span(row, s, l); });
}

}  // namespace modshow
