#include "xmshow/render/rasteriser.h"

#include <array>
#include <utility>

#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/quotient.h"
#include "xmshow/render/render_buffer.h"

namespace xmshow {

std::uint16_t texture_table[kBlockSelectorCount];
std::uint16_t texture_table_tex[kBlockSelectorCount];

namespace {

// y, u and v of an edge in 16.16; kept unsigned so that stepping wraps like the registers do.
struct Edge {
  std::uint32_t y, u, v;
};

inline std::uint32_t fixed(std::int16_t value) {
  return static_cast<std::uint32_t>(std::int32_t{value}) << 16;
}

// ((to - from) taken in 16 bits, as 16.16) / columns, truncated toward zero.
inline std::uint32_t gradient(std::int16_t from, std::int16_t to, int columns) {
  const auto diff = static_cast<std::int16_t>(to - from);
  return static_cast<std::uint32_t>(truncated_quotient(std::int32_t{diff} * 65536, columns));
}

struct Gradient {
  std::uint32_t dy = 0, du = 0, dv = 0;
};

inline Gradient edge_gradient(const tri_vertex& p, const tri_vertex& q) {
  const int columns = q.x - p.x;
  if (columns == 0) return {};
  return {gradient(p.y, q.y, columns), gradient(p.u, q.u, columns), gradient(p.v, q.v, columns)};
}

inline void step(Edge& e, const Gradient& g) {
  e.y += g.dy;
  e.u += g.du;
  e.v += g.dv;
}

inline std::int32_t whole(std::uint32_t fixed_value) {
  return static_cast<std::int32_t>(fixed_value) >> 16;
}

// One column: rows from the upper edge down to the row above the lower edge, the texture
// coordinates stepped linearly from the upper edge's (whole texel) toward the lower edge's.
// Returns the pixels written.
inline std::uint32_t draw_column(std::uint8_t* column, int row_length, const std::uint8_t* texture,
                                 const Edge& e1, const Edge& e2) {
  const std::int32_t y1 = whole(e1.y), y2 = whole(e2.y);
  if (y1 == y2) return 0;
  const Edge& upper = y1 < y2 ? e1 : e2;
  const Edge& lower = y1 < y2 ? e2 : e1;
  const std::int32_t top = y1 < y2 ? y1 : y2;
  std::int32_t length = (y1 < y2 ? y2 : y1) - top;
  const auto pixels = static_cast<std::uint32_t>(length);
  const auto span_step = [length](std::uint32_t from, std::uint32_t to) {
    return static_cast<std::uint16_t>(
        truncated_quotient(static_cast<std::int32_t>(to - from), length) >> 8);
  };
  const std::uint16_t du = span_step(upper.u, lower.u);
  const std::uint16_t dv = span_step(upper.v, lower.v);
  std::uint16_t u = static_cast<std::uint16_t>((upper.u >> 16 & 0xFF) << 8);
  std::uint16_t v = static_cast<std::uint16_t>((upper.v >> 16 & 0xFF) << 8);
  std::uint8_t* p = column + top * row_length;
  for (; length > 0; --length) {
    *p = texture[(v & 0xFF00u) | (u >> 8)];
    p += row_length;
    u = static_cast<std::uint16_t>(u + du);
    v = static_cast<std::uint16_t>(v + dv);
  }
  return pixels;
}

inline bool inside(const raster_target& t, const tri_vertex& p) {
  return p.x >= 0 && p.x < t.width && p.y >= 0 && p.y < t.height;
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
  vpc::work(vpc::Work::span_drawn, total.spans);
  vpc::work(vpc::Work::pixel_drawn, total.pixels);
}

raster_target block_target(std::uint16_t selector, int row_length, int rows) {
  return {vpc::mem(selector, 0, kBlockBytes).data(), row_length, row_length, rows};
}

}  // namespace

raster_work draw_triangle(const raster_target& t, const std::uint8_t* texture, tri_vertex a,
                          tri_vertex b, tri_vertex c) {
  if (!inside(t, a) || !inside(t, b) || !inside(t, c)) return {};
  // Order by column: each pair is exchanged unless the first lies strictly left.
  if (a.x >= c.x) std::swap(a, c);
  if (b.x >= c.x) std::swap(b, c);
  if (a.x >= b.x) std::swap(a, b);

  const Gradient ab = edge_gradient(a, b);
  const Gradient bc = edge_gradient(b, c);
  const Gradient ac = edge_gradient(a, c);
  Edge e1{fixed(a.y), fixed(a.u), fixed(a.v)};
  Edge e2 = e1;
  std::uint8_t* base = t.pixels;
  raster_work w;
  for (int x = a.x; x < b.x; ++x) {
    w.pixels += draw_column(base + x, t.row_length, texture, e1, e2);
    step(e1, ab);
    step(e2, ac);
  }
  e1 = Edge{fixed(b.y), fixed(b.u), fixed(b.v)};
  for (int x = b.x; x < c.x; ++x) {
    w.pixels += draw_column(base + x, t.row_length, texture, e1, e2);
    step(e1, bc);
    step(e2, ac);
  }
  w.spans = static_cast<std::uint64_t>(c.x - a.x);
  return w;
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
