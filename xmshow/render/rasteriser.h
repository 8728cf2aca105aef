// Affine texture-mapped triangles, filled column by column: the vertices are ordered left to
// right, the two edges bounding each column are stepped in 16.16, and each column is one
// vertical run with the texture coordinates stepped in 8.8 (wrapping at 256).
//
// Three targets: the render buffer (draw_face_list), DOS block 0 as a 320-wide picture
// (draw_face_list_block0) and DOS block 1 as a 256 x 256 texture (draw_face_list_tex).
#pragma once
#include <cstdint>
#include <span>

#include "xmshow/render/render.h"
#include "xmshow/show/dos_blocks.h"

namespace xmshow {

// Selector of the texture of each face slot 0-7 (DOS blocks 0-7 as block_selectors held them).
extern std::uint16_t texture_table[kBlockSelectorCount];
extern std::uint16_t texture_table_tex[kBlockSelectorCount];

void set_texture_table();
void set_texture_table_tex();

// Paint the first visible_face_count entries of list (visible_face_count_tex for the texture
// target); nfaces does not change what is painted.
void draw_face_list(const_values sx, const_values sy, const_values u, const_values v,
                    std::span<const face_record> faces, std::span<const visible_face> list,
                    std::int32_t nfaces);
void draw_face_list_block0(const_values sx, const_values sy, const_values u, const_values v,
                           std::span<const face_record> faces, std::span<const visible_face> list,
                           std::int32_t nfaces);
void draw_face_list_tex(const_values sx, const_values sy, const_values u, const_values v,
                        std::span<const face_record> faces, std::span<const visible_face> list,
                        std::int32_t nfaces);

// Adds 128 to every byte of the 64 KB DOS block: the texture moves to the palette's upper half.
void shift_texture_colors(std::uint16_t selector);

// The triangle kernel, on plain memory.
struct tri_vertex {
  std::int16_t x, y, u, v;
};
struct raster_target {
  std::uint8_t* pixels;
  int row_length;
  int width;   // columns 0..width-1 and rows 0..height-1 lie inside pixels
  int height;
};
inline constexpr std::uint32_t kTextureBytes = 256 * 256;
// What a triangle cost: the pixels it wrote and the columns (spans) it stepped through.
struct raster_work {
  std::uint64_t pixels = 0;
  std::uint64_t spans = 0;
};
// texture: 65536 bytes, texel (u, v) at v x 256 + u. A triangle with a vertex outside the
// target paints nothing, so no pixel is written outside it. The kernel only counts its work;
// the routines that call it charge it.
raster_work draw_triangle(const raster_target& target, const std::uint8_t* texture, tri_vertex a,
                          tri_vertex b, tri_vertex c);

}  // namespace xmshow
