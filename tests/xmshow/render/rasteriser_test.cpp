/*
 * Tests draw_triangle, the textured fixed-point triangle filler, against hand-worked pixels,
 * texture wrap, degenerate input and a plain reference filler over thousands of random triangles.
 * The DrawList fixture then drives the machine-side path: DOS blocks behind selectors, the texture
 * tables copied from them, the face-list builders feeding the matching draw_face_list variants for
 * three targets of different row lengths, projection, and the texture colour shift. Pixels are
 * compared by value, so coordinate_texture lets each painted pixel show which texel it read, and
 * kEmpty marks what was never written.
 */
#include "xmshow/render/rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "tests/xmshow/render/test_mesh.h"
#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"

namespace {

using namespace xmshow;

// Texel (u, v) = 16 x (v mod 16) + (u mod 16), so a pixel tells both coordinates it read.
std::vector<std::uint8_t> coordinate_texture() {
  // 256 rows of 256 texels, row v starting at offset v * 256.
  std::vector<std::uint8_t> t(kTextureBytes);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) t[v * 256 + u] = static_cast<std::uint8_t>(16 * (v & 15) + (u & 15));
  }
  return t;
}

constexpr std::uint8_t kEmpty = 0xEE;  // never a texel of coordinate_texture() in these tests

struct Canvas {
  int width, height;
  std::vector<std::uint8_t> pixels;
  // Canvases start filled with kEmpty, so painted() counts every pixel that differs from it.
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kEmpty) {}
  // Row length and width are both the canvas width here.
  raster_target target() { return {pixels.data(), width, width, height}; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  int painted() const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != kEmpty; }));
  }
};

// Narrows screen x, y and texture u, v to the 16-bit fields of tri_vertex.
tri_vertex at(int x, int y, int u = 0, int v = 0) {
  return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(u),
          static_cast<std::int16_t>(v)};
}

TEST(Triangle, CoversColumnsUpToTheRightmostVertexAndRowsAboveTheLowerEdge) {
  const auto tex = coordinate_texture();
  Canvas c(40, 40);
  // Columns run from the leftmost vertex up to but not including the rightmost one, and each
  // column runs from the upper edge down to just above the lower edge, which at column x lies at
  // row 30 - x: column 10 gets 10 pixels and column 19 one, 55 in all.
  draw_triangle(c.target(), tex.data(), at(10, 10), at(20, 10), at(10, 20));
  int expected = 0;
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 40; ++y) {
      // Column x (10-19) holds rows 10 to 29 - x.
      const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 29 - x;
      expected += inside;
      EXPECT_EQ(c.at(x, y) != kEmpty, inside) << x << "," << y;
    }
  }
  EXPECT_EQ(c.painted(), expected);
}

TEST(Triangle, TexelsFollowTheFixedPointSteps) {
  // Worked by hand: vertices (0,0) uv (0,0), (0,3) uv (0,10), (3,0) uv (10,0). Steps of 10/3
  // are truncated, and each column restarts at the upper edge's whole texel.
  const auto tex = coordinate_texture();
  Canvas c(8, 8);
  // Column 0 runs rows 0-2 with a v step of 10 x 65536 / 3 = 218453, shifted right 8 to 853 per
  // row, so v's whole part reads 0, 3, 6; at column 1 the upper edge's u is 218453, and the column
  // restarts at its whole part 3.
  draw_triangle(c.target(), tex.data(), at(0, 0, 0, 0), at(0, 3, 0, 10), at(3, 0, 10, 0));
  struct Pixel {
    int x, y, u, v;
  };
  const Pixel expected[] = {{0, 0, 0, 0}, {0, 1, 0, 3}, {0, 2, 0, 6},
                            {1, 0, 3, 0}, {1, 1, 3, 3}, {2, 0, 6, 0}};
  for (const Pixel& p : expected) EXPECT_EQ(c.at(p.x, p.y), 16 * p.v + p.u) << p.x << "," << p.y;
  EXPECT_EQ(c.painted(), 6);

  // Where the steps come out whole, pixel (x, y) reads texel (x, y).
  Canvas d(16, 16);
  // Here each step is exactly one texel (8 x 65536 / 8 columns or rows), so no truncation shows.
  draw_triangle(d.target(), tex.data(), at(0, 0, 0, 0), at(0, 8, 0, 8), at(8, 0, 8, 0));
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8 - x; ++y) EXPECT_EQ(d.at(x, y), 16 * y + x) << x << "," << y;
  }
}

TEST(Triangle, TextureCoordinatesWrapAroundTheTexture) {
  std::vector<std::uint8_t> tex(kTextureBytes);
  for (int i = 0; i < 65536; ++i) tex[i] = static_cast<std::uint8_t>(i >> 8);  // texel = its row v
  Canvas c(16, 16);
  // v climbs one texel per row from 250; only v's low 8 bits pick the texture row, so 256 reads
  // row 0.
  draw_triangle(c.target(), tex.data(), at(0, 0, 5, 250), at(0, 10, 5, 260), at(10, 0, 5, 250));
  const int rows[] = {250, 251, 252, 253, 254, 255, 0, 1, 2, 3};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(c.at(0, y), rows[y]) << y;
}

TEST(Triangle, VertexOrderDoesNotMatterWhenColumnsDiffer) {
  const auto tex = coordinate_texture();
  const tri_vertex a = at(3, 1, 0, 0), b = at(15, 9, 40, 7), c = at(8, 14, 5, 30);
  Canvas abc(20, 20), cab(20, 20), bca(20, 20);
  // All three x values differ, so sorting the vertices by x gives one order for every rotation of
  // the arguments.
  draw_triangle(abc.target(), tex.data(), a, b, c);
  draw_triangle(cab.target(), tex.data(), c, a, b);
  draw_triangle(bca.target(), tex.data(), b, c, a);
  EXPECT_GT(abc.painted(), 40);
  EXPECT_EQ(abc.pixels, cab.pixels);
  EXPECT_EQ(abc.pixels, bca.pixels);
}

TEST(Triangle, DegenerateOrOutsideTrianglesPaintNothing) {
  const auto tex = coordinate_texture();
  Canvas c(20, 20);
  // All three vertices share column 5, so there are no columns to fill.
  draw_triangle(c.target(), tex.data(), at(5, 1), at(5, 9), at(5, 15));     // one column
  // Equal rows make each column's two edges meet, so every column is empty.
  draw_triangle(c.target(), tex.data(), at(2, 4), at(8, 4), at(14, 4));     // one row
  // x = 20 equals the canvas width, so that vertex falls outside.
  draw_triangle(c.target(), tex.data(), at(2, 2), at(20, 4), at(5, 10));    // past the right
  draw_triangle(c.target(), tex.data(), at(2, -1), at(10, 4), at(5, 10));   // above the top
  EXPECT_EQ(c.painted(), 0);
}

// The filler written the plain way, one division per step and every case branched, to hold
// the kernel to: same pixels, same texels, same work counted.
raster_work reference_triangle(const raster_target& t, const std::uint8_t* texture, tri_vertex a,
                               tri_vertex b, tri_vertex c) {
  // The triangle is drawn only when every vertex lies inside the target; otherwise nothing is
  // painted and an empty raster_work comes back.
  const auto in = [&t](const tri_vertex& p) {
    return p.x >= 0 && p.x < t.width && p.y >= 0 && p.y < t.height;
  };
  if (!in(a) || !in(b) || !in(c)) return {};
  // After the first two swaps c holds the largest x; the third orders a and b. Equal x values are
  // swapped too.
  if (a.x >= c.x) std::swap(a, c);
  if (b.x >= c.x) std::swap(b, c);
  if (a.x >= b.x) std::swap(a, b);
  struct Edge {
    std::uint32_t y, u, v;
  };
  // Converts to 16.16 fixed point; the unsigned type makes negative values wrap modulo 2^32.
  const auto fixed = [](std::int16_t value) { return static_cast<std::uint32_t>(value * 65536); };
  const auto slope = [](std::int16_t from, std::int16_t to, int columns) {
    // An edge between two vertices in one column has no columns to step over, so its slope is left
    // at zero instead of dividing by zero.
    if (columns == 0) return 0u;
    // The difference is first wrapped to 16 bits, so coordinates far apart step the short way
    // round: from -32768 to 32767 the difference becomes -1.
    const std::int64_t diff = static_cast<std::int16_t>(to - from);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(diff * 65536 / columns));
  };
  const auto steps = [&](const tri_vertex& p, const tri_vertex& q) {
    return Edge{slope(p.y, q.y, q.x - p.x), slope(p.u, q.u, q.x - p.x), slope(p.v, q.v, q.x - p.x)};
  };
  raster_work w;
  const auto column = [&](int x, const Edge& e1, const Edge& e2) {
    // An arithmetic shift of the signed 16.16 value takes the floor of the edge's row.
    const int y1 = static_cast<std::int32_t>(e1.y) >> 16, y2 = static_cast<std::int32_t>(e2.y) >> 16;
    if (y1 == y2) return;
    const Edge& up = y1 < y2 ? e1 : e2;
    const Edge& down = y1 < y2 ? e2 : e1;
    const int length = std::abs(y1 - y2);
    // The 16.16 difference divided by the row count, then shifted right 8, gives an 8.8 step per
    // row held in 16 bits, so u and v wrap at 256 texels.
    const auto du = static_cast<std::uint16_t>(static_cast<std::int32_t>(down.u - up.u) / length >> 8);
    const auto dv = static_cast<std::uint16_t>(static_cast<std::int32_t>(down.v - up.v) / length >> 8);
    // Each column starts at the upper edge's whole texel, with its fraction dropped and only its
    // low 8 bits kept.
    auto u = static_cast<std::uint16_t>((up.u >> 16 & 0xFF) << 8);
    auto v = static_cast<std::uint16_t>((up.v >> 16 & 0xFF) << 8);
    for (int y = std::min(y1, y2); y < std::max(y1, y2); ++y) {
      // v's high byte picks the texture row and u's high byte the column within it.
      t.pixels[y * t.row_length + x] = texture[(v & 0xFF00) | (u >> 8)];
      u = static_cast<std::uint16_t>(u + du);
      v = static_cast<std::uint16_t>(v + dv);
      ++w.pixels;
    }
  };
  const auto advance = [](Edge& e, const Edge& s) { e = {e.y + s.y, e.u + s.u, e.v + s.v}; };
  const Edge ab = steps(a, b), bc = steps(b, c), ac = steps(a, c);
  Edge e1{fixed(a.y), fixed(a.u), fixed(a.v)}, e2 = e1;
  // Columns from a up to b lie between edges ab and ac; the second half restarts the first edge
  // exactly at b and continues ac.
  for (int x = a.x; x < b.x; ++x, advance(e1, ab), advance(e2, ac)) column(x, e1, e2);
  e1 = {fixed(b.y), fixed(b.u), fixed(b.v)};
  for (int x = b.x; x < c.x; ++x, advance(e1, bc), advance(e2, ac)) column(x, e1, e2);
  // Spans count every column from a to c, including columns where both edges share a row and
  // nothing is painted.
  w.spans = static_cast<std::uint64_t>(c.x - a.x);
  return w;
}

TEST(Triangle, MatchesThePlainFillerOnRandomTriangles) {
  // Small, large, thin and shared-column triangles, a few reaching past the canvas, with
  // texture coordinates near each other or across the whole 16-bit range (which wraps).
  std::vector<std::uint8_t> tex(kTextureBytes);
  // A linear congruential generator with a fixed seed, so every run draws the same triangles; the
  // shift drops its low bits.
  std::uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  for (auto& texel : tex) texel = static_cast<std::uint8_t>(next(256));
  // Both canvases keep everything drawn across all 4000 triangles, so the whole-array comparison
  // also catches stray writes from any earlier triangle.
  Canvas fast(200, 150), plain(200, 150);
  raster_target plain_target = plain.target();
  for (int n = 0; n < 4000; ++n) {
    // Size 210 exceeds the canvas height, so many of these triangles have a vertex outside and
    // must paint nothing in both fillers.
    const int size = std::array{4, 12, 60, 210}[n % 4];
    // Every third triangle spreads u and v over the whole 65536 range, which wraps when narrowed
    // to 16 bits.
    const int uv_range = n % 3 == 0 ? 65536 : 300;
    const int x0 = next(200), y0 = next(150), u0 = next(65536), v0 = next(65536);
    const auto vertex = [&] {
      return at(x0 + next(size) - size / 2, y0 + next(size) - size / 2,
                u0 + next(uv_range), v0 + next(uv_range));
    };
    tri_vertex a = vertex(), b = vertex(), c = vertex();
    // Every seventh triangle forces a vertical edge, which gives a zero-column slope.
    if (n % 7 == 0) b.x = a.x;  // two vertices on one column
    const raster_work got = draw_triangle(fast.target(), tex.data(), a, b, c);
    const raster_work want = reference_triangle(plain_target, tex.data(), a, b, c);
    ASSERT_EQ(got.pixels, want.pixels) << n;
    ASSERT_EQ(got.spans, want.spans) << n;
    ASSERT_EQ(fast.pixels, plain.pixels) << n;
  }
  EXPECT_GT(fast.painted(), 20000);
}

// The machine side: DOS blocks behind selectors, the texture tables and the three targets.
class DrawList : public ::testing::Test {
 protected:
  void SetUp() override {
    // All selectors are zeroed first, so every slot beyond the three made blocks stays 0.
    std::fill(std::begin(block_selectors), std::end(block_selectors), std::uint16_t{0});
    for (int k = 0; k < 3; ++k) block_selectors[k] = render_test::make_block(machine);
    const auto tex = coordinate_texture();
    // Blocks 0 and 1 serve as draw targets and start empty; block 2 holds the coordinate texture.
    for (int k = 0; k < 3; ++k) std::fill_n(block(k).data(), kBlockBytes, kEmpty);
    std::copy(tex.begin(), tex.end(), block(2).data());  // texture of slot 2
    // The tables are set after the selectors, since they copy them.
    set_texture_table();
    set_texture_table_tex();
    std::fill(std::begin(render_buffer), std::end(render_buffer), kEmpty);
  }
  // Views the bytes behind selector k through the machine's memory.
  std::span<std::uint8_t> block(int k) { return vpc::mem(block_selectors[k], 0, kBlockBytes); }

  // The hand-worked triangle of TexelsFollowTheFixedPointSteps, moved to (x0, y0).
  void draw(void (*build)(const_values, face_span, std::span<visible_face>, const_values,
                          const_values, std::int32_t, std::int32_t),
            void (*paint)(const_values, const_values, const_values, const_values,
                          std::span<const face_record>, std::span<const visible_face>,
                          std::int32_t),
            int x0, int y0) {
    const auto at16 = [](int value) { return static_cast<std::int16_t>(value); };
    const std::vector<std::int16_t> sx{at16(x0), at16(x0), at16(x0 + 3)};
    const std::vector<std::int16_t> sy{at16(y0), at16(y0 + 3), at16(y0)};
    const std::vector<std::int16_t> z{0, 0, 0}, u{0, 0, 10}, v{0, 10, 0};
    // Slot 2 selects block 2, the coordinate texture.
    const std::vector<face_record> faces{{0, 1, 2, 2}};
    std::vector<visible_face> list(1);
    build(z, faces, list, sx, sy, 1, 3);
    paint(sx, sy, u, v, faces, list, 1);
  }

  static void expect_fixture(const std::uint8_t* target, int row_length, int x0, int y0) {
    struct Pixel {
      int x, y, u, v;
    };
    const Pixel expected[] = {{0, 0, 0, 0}, {0, 1, 0, 3}, {0, 2, 0, 6},
                              {1, 0, 3, 0}, {1, 1, 3, 3}, {2, 0, 6, 0}};
    for (const Pixel& p : expected) {
      EXPECT_EQ(target[(y0 + p.y) * row_length + x0 + p.x], 16 * p.v + p.u) << p.x << "," << p.y;
    }
    // Pixel (1, 2) lies below the lower edge and must stay empty.
    EXPECT_EQ(target[(y0 + 2) * row_length + x0 + 1], kEmpty);
  }

  vpc::Machine machine;
};

TEST_F(DrawList, EachTargetGetsTheTriangleAtItsOwnRowLength) {
  // The render buffer uses kRenderWidth as its row length; comparing the count of kEmpty shows
  // exactly six pixels were written.
  draw(build_face_list, draw_face_list, 400, 280);
  expect_fixture(render_buffer, kRenderWidth, 400, 280);
  EXPECT_EQ(std::count(std::begin(render_buffer), std::end(render_buffer), kEmpty), kRenderBytes - 6);

  // Block 0 has rows of 320; row 190 still lies within its 65536 bytes.
  draw(build_face_list_unclipped, draw_face_list_block0, 300, 190);
  expect_fixture(block(0).data(), 320, 300, 190);
  EXPECT_EQ(std::count(block(0).begin(), block(0).end(), kEmpty), 65536 - 6);

  // The texture family draws into block 1 with rows of 256.
  draw(build_face_list_tex, draw_face_list_tex, 250, 250);
  expect_fixture(block(1).data(), 256, 250, 250);
  EXPECT_EQ(std::count(block(1).begin(), block(1).end(), kEmpty), 65536 - 6);
}

TEST_F(DrawList, EmptyListPaintsNothing) {
  const std::int16_t sx[] = {0, 10, 0}, sy[] = {0, 0, 10}, z[] = {0, 0, 0};
  const face_record faces[] = {{0, 1, 2, 2}};  // clockwise: culled
  visible_face list[1];
  // The only face is culled, so the list stays empty and drawing leaves every byte of the buffer
  // alone.
  build_face_list(z, faces, list, sx, sy, 1, 3);
  draw_face_list(sx, sy, z, z, faces, list, 1);
  EXPECT_EQ(std::count(std::begin(render_buffer), std::end(render_buffer), kEmpty), kRenderBytes);
}

TEST_F(DrawList, FacesWithAPointAtOrBehindTheEyeAreNeverPainted) {
  // Vertex 2 lies at the eye (z = 1250) or behind it; the other two are in front of it.
  for (const std::int16_t eye_z : {std::int16_t{1250}, std::int16_t{1300}, std::int16_t{32767}}) {
    const std::int16_t x[] = {0, 0, 30}, y[] = {0, 30, 0}, z[] = {0, 0, eye_z};
    const std::int16_t uv[] = {0, 0, 0};
    const face_record faces[] = {{0, 1, 2, 2}};
    std::int16_t sx[3], sy[3];
    visible_face list[1];
    project_points(x, y, z, sx, sy, 3);
    build_face_list_nocull(z, faces, list, sx, sy, 1, 3);
    EXPECT_EQ(visible_face_count, 0) << eye_z;  // outside the buffer
    // Without the bounds test the face reaches the rasteriser, which leaves it out whole.
    build_face_list_all(z, faces, list, sx, sy, 1, 3);
    ASSERT_EQ(visible_face_count, 1) << eye_z;
    draw_face_list(sx, sy, uv, uv, faces, list, 1);
    draw_face_list_block0(sx, sy, uv, uv, faces, list, 1);
    EXPECT_EQ(std::count(std::begin(render_buffer), std::end(render_buffer), kEmpty), kRenderBytes);
    EXPECT_EQ(std::count(block(0).begin(), block(0).end(), kEmpty), 65536);

    // The texture family has its own projection and its own count.
    project_points_tex(x, y, z, sx, sy, 3);
    build_face_list_tex(z, faces, list, sx, sy, 1, 3);
    EXPECT_EQ(visible_face_count_tex, 0) << eye_z;
  }
}

TEST_F(DrawList, NearerFaceCoversFartherOneThroughThePipeline) {
  // Two squares of two triangles each, one 200 behind the origin with the texture of slot 0
  // (all 1), the other 200 in front with slot 1 (all 2); they overlap in the middle.
  std::fill_n(block(0).data(), kBlockBytes, std::uint8_t{1});
  std::fill_n(block(1).data(), kBlockBytes, std::uint8_t{2});
  const std::int16_t x[] = {-40, -40, 40, 40, -30, -30, 120, 120};
  const std::int16_t y[] = {-40, 40, 40, -40, -30, 30, 30, -30};
  const std::int16_t z[] = {200, 200, 200, 200, -200, -200, -200, -200};
  const std::int16_t zero[8] = {};
  // Faces wound counter-clockwise on the screen; the far square comes first in the mesh too,
  // and in reverse, so that mesh order cannot decide.
  for (const bool far_first : {true, false}) {
    // Cleared on each pass so the second pass cannot read pixels left by the first.
    std::fill(std::begin(render_buffer), std::end(render_buffer), std::uint8_t{0});
    const face_record near_a{0, 1, 2, 0}, near_b{0, 2, 3, 0};
    const face_record far_a{4, 5, 6, 1}, far_b{4, 6, 7, 1};
    // Both mesh orders must give the same picture, so only the depth sort decides which square is
    // painted last.
    std::vector<face_record> faces = far_first
                                         ? std::vector<face_record>{far_a, far_b, near_a, near_b}
                                         : std::vector<face_record>{near_a, near_b, far_a, far_b};
    load_transform_input(x, y, z, zero, zero, zero, 8);
    rotate_object(0, 0, 0, 65536, 8);
    project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, 8);
    // All four faces must pass the back-face and bounds tests before the pixel checks mean
    // anything.
    build_face_list(rotated_z, faces, face_list_buffer, screen_x, screen_y, 4, 8);
    ASSERT_EQ(visible_face_count, 4);
    draw_face_list(screen_x, screen_y, zero, zero, faces, face_list_buffer, 4);
    // The overlap at the middle of the buffer shows the near square (z = 200, slot 0).
    EXPECT_EQ(render_buffer[150 * kRenderWidth + 215], 1) << far_first;
    // Where only the far square lies (it reaches 103 columns right of the middle).
    EXPECT_EQ(render_buffer[150 * kRenderWidth + 210 + 80], 2) << far_first;
  }
}

TEST_F(DrawList, ShiftTextureColorsMovesEveryTexelUpBy128) {
  auto b = block(2);
  b[0] = 0;
  b[1] = 127;
  b[2] = 200;
  b[65535] = 5;
  // Adding 128 wraps modulo 256: 200 becomes 72.
  shift_texture_colors(block_selectors[2]);
  EXPECT_EQ(b[0], 128);
  EXPECT_EQ(b[1], 255);
  EXPECT_EQ(b[2], 72);
  EXPECT_EQ(b[65535], 133);
}

TEST_F(DrawList, TextureTablesCopyTheBlockSelectors) {
  for (int k = 0; k < kBlockSelectorCount; ++k) {
    EXPECT_EQ(texture_table[k], block_selectors[k]);
    EXPECT_EQ(texture_table_tex[k], block_selectors[k]);
  }
  // The selectors behind these entries were zeroed in SetUp.
  EXPECT_EQ(texture_table[6], 0);
  EXPECT_EQ(texture_table[7], 0);
}

TEST_F(DrawList, FacesNamingBadSlotsOrVerticesFault) {
  const std::int16_t sx[] = {0, 0, 10}, sy[] = {0, 10, 0}, z[] = {0, 0, 0};
  face_record faces[] = {{0, 1, 2, 6}};  // slot 6: no block behind it
  visible_face list[1];
  build_face_list(z, faces, list, sx, sy, 1, 3);
  // Slot 6 has a zero selector, so drawing faults.
  EXPECT_THROW(draw_face_list(sx, sy, z, z, faces, list, 1), vpc::Fault);
  faces[0].slot = 9;
  EXPECT_THROW(draw_face_list(sx, sy, z, z, faces, list, 1), vpc::Fault);
  faces[0].slot = 2;
  // A z span of two values is too short for vertex 2.
  EXPECT_THROW(draw_face_list(sx, sy, std::span(z, 2), z, faces, list, 1), vpc::Fault);
}

}  // namespace
