#include "xmshow/render/rasteriser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/quotient.h"
#include "xmshow/render/render_buffer.h"

namespace xmshow {

std::uint16_t texture_table[kBlockSelectorCount];
std::uint16_t texture_table_tex[kBlockSelectorCount];

namespace {

inline std::uint32_t fixed(std::int16_t value) {
  return static_cast<std::uint32_t>(std::int32_t{value}) << 16;
}

inline std::int32_t whole(std::uint32_t fixed_value) {
  return static_cast<std::int32_t>(fixed_value) >> 16;
}

// A point of an edge, or the steps of an edge per column: row, u and v in 16.16, unsigned so
// that stepping wraps like the registers do.
struct Edge {
  std::uint32_t y, u, v;
};

inline Edge edge_at(const tri_vertex& p) { return {fixed(p.y), fixed(p.u), fixed(p.v)}; }

// The steps of the edge from p to q, q.x >= p.x: ((to - from) taken in 16 bits, as 16.16) /
// columns, truncated toward zero. An edge with no columns is never stepped; its steps are
// worked out over one column so that no test is needed.
[[gnu::always_inline]] inline Edge edge_steps(const tri_vertex& p, const tri_vertex& q) {
  const int columns = std::max(q.x - p.x, 1);
  const auto steps = [columns](std::int16_t from, std::int16_t to) {
    const auto diff = static_cast<std::int16_t>(to - from);
    return static_cast<std::uint32_t>(truncated_quotient(std::int32_t{diff} * 65536, columns));
  };
  return {steps(p.y, q.y), steps(p.u, q.u), steps(p.v, q.v)};
}

inline void step(Edge& e, const Edge& steps) {
  e.y += steps.y;
  e.u += steps.u;
  e.v += steps.v;
}

// One column: rows from the upper edge down to the row above the lower edge, the texture
// coordinates stepped in 8.8 from the upper edge's whole texel toward the lower edge's. Both
// edges on one row paint nothing. The edges are chosen with selects rather than branches:
// which edge is upper changes from triangle to triangle and would mispredict. Returns the
// pixels written.
[[gnu::always_inline]] inline std::uint32_t draw_column(std::uint8_t* column, int row_length,
                                                        const std::uint8_t* texture, const Edge& e1,
                                                        const Edge& e2) {
  const std::int32_t y1 = whole(e1.y), y2 = whole(e2.y);
  // All ones when the second edge is the upper one, else 0.
  const std::int32_t rise = y2 - y1;
  const auto second_upper = static_cast<std::uint32_t>(rise >> 31);
  const std::int32_t top = y1 + (rise & static_cast<std::int32_t>(second_upper));
  const std::int32_t length = (rise ^ static_cast<std::int32_t>(second_upper)) - static_cast<std::int32_t>(second_upper);
  const std::uint32_t swap_u = (e1.u ^ e2.u) & second_upper, swap_v = (e1.v ^ e2.v) & second_upper;
  const std::uint32_t upper_u = e1.u ^ swap_u, lower_u = e2.u ^ swap_u;
  const std::uint32_t upper_v = e1.v ^ swap_v, lower_v = e2.v ^ swap_v;
  // Steps in 8.8, kept in 32 bits: only bits 8-15 are ever read, so wrapping at 16 bits
  // does not show.
  const std::int32_t divisor = std::max(length, 1);
  const auto span_step = [divisor](std::uint32_t from, std::uint32_t to) {
    return static_cast<std::uint32_t>(truncated_quotient(static_cast<std::int32_t>(to - from), divisor) >> 8);
  };
  const std::uint32_t du = span_step(upper_u, lower_u);
  const std::uint32_t dv = span_step(upper_v, lower_v);
  std::uint32_t u = upper_u >> 8 & 0xFF00u;
  std::uint32_t v = upper_v >> 8 & 0xFF00u;
  std::uint8_t* p = column + top * row_length;
  for (std::int32_t n = length; n > 0; --n) {
    *p = texture[(v & 0xFF00u) | (u >> 8 & 0xFFu)];
    p += row_length;
    u += du;
    v += dv;
  }
  return static_cast<std::uint32_t>(length);
}

// Negative coordinates turn into large unsigned ones, so one compare per coordinate suffices.
inline bool inside(const raster_target& t, const tri_vertex& p) {
  return (static_cast<unsigned>(p.x) < static_cast<unsigned>(t.width)) &
         (static_cast<unsigned>(p.y) < static_cast<unsigned>(t.height));
}

struct DrawTarget {
  raster_target target;
  const std::uint16_t* textures;  // selectors by slot
  std::uint16_t count;
};

void draw_list(const DrawTarget& d, const_values sx, const_values sy, const_values u,
               const_values v, std::span<const face_record> faces,
               std::span<const visible_face> list, const char* routine) {
  const std::size_t vertices = std::min({sx.size(), sy.size(), u.size(), v.size()});
  require(d.count <= list.size(), routine, "count beyond the list passed");
  // Each slot's texture is looked up once per call, when a face first needs it.
  std::array<const std::uint8_t*, kBlockSelectorCount> texture{};
  raster_work total;
  for (std::uint16_t k = 0; k < d.count; ++k) {
    const std::uint16_t index = list[k].face;
    require(index < faces.size(), routine, "list names a face beyond the faces passed");
    const face_record& f = faces[index];
    require(f.first < vertices && f.second < vertices && f.third < vertices, routine,
            "face names a vertex beyond the arrays passed");
    require(f.slot < kBlockSelectorCount, routine, "texture slot outside 0-7");
    if (texture[f.slot] == nullptr) {
      texture[f.slot] = vpc::mem(d.textures[f.slot], 0, kTextureBytes).data();
    }
    const auto vertex = [&](std::uint16_t i) { return tri_vertex{sx[i], sy[i], u[i], v[i]}; };
    const raster_work w =
        draw_triangle(d.target, texture[f.slot], vertex(f.first), vertex(f.second), vertex(f.third));
    total.pixels += w.pixels;
    total.spans += w.spans;
  }
  vpc::work(vpc::Work::texture_column, total.spans);
  vpc::work(vpc::Work::pixel_drawn, total.pixels);
}

raster_target block_target(std::uint16_t selector, int row_length, int rows) {
  return {vpc::mem(selector, 0, kBlockBytes).data(), row_length, row_length, rows};
}

}  // namespace

raster_work draw_triangle(const raster_target& t, const std::uint8_t* texture, tri_vertex a,
                          tri_vertex b, tri_vertex c) {
  if ((int{inside(t, a)} & int{inside(t, b)} & int{inside(t, c)}) == 0) return {};  // no branch per vertex
  // Order by column: each pair is exchanged unless the first lies strictly left. The vertices
  // are exchanged as whole 64-bit words with selects: a branch on their order mispredicts.
  std::uint64_t pa = std::bit_cast<std::uint64_t>(a), pb = std::bit_cast<std::uint64_t>(b),
                pc = std::bit_cast<std::uint64_t>(c);
  const auto order = [](std::uint64_t& first, std::uint64_t& second, bool exchange) {
    const std::uint64_t f = exchange ? second : first, s = exchange ? first : second;
    first = f;
    second = s;
  };
  order(pa, pc, a.x >= c.x);
  order(pb, pc, std::bit_cast<tri_vertex>(pb).x >= std::bit_cast<tri_vertex>(pc).x);
  order(pa, pb, std::bit_cast<tri_vertex>(pa).x >= std::bit_cast<tri_vertex>(pb).x);
  a = std::bit_cast<tri_vertex>(pa);
  b = std::bit_cast<tri_vertex>(pb);
  c = std::bit_cast<tri_vertex>(pc);

  // e1 runs along a-b and then b-c, e2 along a-c; each column lies between them.
  const Edge ab = edge_steps(a, b), bc = edge_steps(b, c), ac = edge_steps(a, c);
  Edge e1 = edge_at(a);
  Edge e2 = e1;
  std::uint8_t* column = t.pixels + a.x;
  std::uint32_t pixels = 0;
  for (int n = b.x - a.x; n > 0; --n) {
    pixels += draw_column(column++, t.row_length, texture, e1, e2);
    step(e1, ab);
    step(e2, ac);
  }
  e1 = edge_at(b);
  for (int n = c.x - b.x; n > 0; --n) {
    pixels += draw_column(column++, t.row_length, texture, e1, e2);
    step(e1, bc);
    step(e2, ac);
  }
  return {pixels, static_cast<std::uint64_t>(c.x - a.x)};
}

void set_texture_table() {
  for (int k = 0; k < kBlockSelectorCount; ++k) texture_table[k] = block_selectors[k];
}

void set_texture_table_tex() {
  for (int k = 0; k < kBlockSelectorCount; ++k) texture_table_tex[k] = block_selectors[k];
}

void draw_face_list(const_values sx, const_values sy, const_values u, const_values v,
                    std::span<const face_record> faces, std::span<const visible_face> list,
                    std::int32_t) {
  const DrawTarget d{{render_buffer, kRenderWidth, kRenderWidth, kRenderHeight}, texture_table,
                     visible_face_count};
  draw_list(d, sx, sy, u, v, faces, list, "draw_face_list");
}

void draw_face_list_block0(const_values sx, const_values sy, const_values u, const_values v,
                           std::span<const face_record> faces, std::span<const visible_face> list,
                           std::int32_t) {
  if (visible_face_count == 0) return;
  // A block holds 204 whole rows of 320.
  const DrawTarget d{block_target(block_selectors[0], 320, 204), texture_table, visible_face_count};
  draw_list(d, sx, sy, u, v, faces, list, "draw_face_list_block0");
}

void draw_face_list_tex(const_values sx, const_values sy, const_values u, const_values v,
                        std::span<const face_record> faces, std::span<const visible_face> list,
                        std::int32_t) {
  if (visible_face_count_tex == 0) return;
  const DrawTarget d{block_target(block_selectors[1], 256, 256), texture_table_tex,
                     visible_face_count_tex};
  draw_list(d, sx, sy, u, v, faces, list, "draw_face_list_tex");
}

void shift_texture_colors(std::uint16_t selector) {
  for (std::uint8_t& b : vpc::mem(selector, 0, kBlockBytes)) b = static_cast<std::uint8_t>(b + 128);
  vpc::work(vpc::Work::effect_pixel, kBlockBytes);
}

}  // namespace xmshow
