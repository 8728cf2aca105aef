// What the renderer's routines cost in virtual time: each charges the work it did, counted in
// the routine, at the machine's cost table, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/xmshow/render/test_mesh.h"
#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/show/dos_blocks.h"

namespace {

using namespace xmshow;
using vpc::ns_t;
using vpc::Work;

class Charges : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(block_selectors), std::end(block_selectors), std::uint16_t{0});
    for (int k = 0; k < 2; ++k) {
      block_selectors[k] = render_test::make_block(machine);
      render_test::fill_texture(vpc::mem(block_selectors[k], 0, kBlockBytes).data());
    }
    set_texture_table();
    set_mode13();
    vpc::cli();  // no handler runs inside a measurement
  }
  ns_t cost(Work kind, std::uint64_t count) const {
    return machine.costs.work_cost(kind) * static_cast<ns_t>(count);
  }
  // Virtual time that fn takes.
  static ns_t timed(const std::function<void()>& fn) {
    const ns_t before = vpc::now();
    fn();
    return vpc::now() - before;
  }
  vpc::Machine machine;
};

// Key comparisons of the depth sort on small lists, counted by hand through the procedure.
TEST_F(Charges, DepthSortChargesEachKeyComparison) {
  struct Case {
    std::vector<std::int16_t> keys;
    std::uint64_t compares;
  };
  const Case cases[] = {
      {{5}, 2},           // each scan compares once against itself
      {{1, 2}, 2},        // one exchange, nothing left to sort
      {{2, 1}, 3},        // the right scan steps over the smaller key
      {{3, 3, 3}, 4},     // equal keys stop both scans at once
      {{1, 2, 3}, 4},     // outer pair exchanged, the middle meets itself
  };
  for (const Case& c : cases) {
    std::vector<visible_face> v;
    for (std::int16_t k : c.keys) v.push_back({0, k});
    const ns_t t = timed([&] { sort_faces_by_depth(v.data(), 0, static_cast<int>(v.size()) - 1); });
    EXPECT_EQ(t, cost(Work::sort_compare, c.compares)) << c.keys.size() << " keys";
  }
}

// The procedure written the plain way, one key at a time; returns its comparisons.
std::uint64_t plain_quicksort(std::vector<visible_face>& v, int lo, int hi) {
  std::uint64_t compares = 0;
  const std::int16_t pivot = v[static_cast<std::size_t>((lo + hi) / 2)].key;
  int i = lo, j = hi;
  do {
    while (++compares, v[static_cast<std::size_t>(i)].key > pivot) ++i;
    while (++compares, pivot > v[static_cast<std::size_t>(j)].key) --j;
    if (i <= j) std::swap(v[static_cast<std::size_t>(i++)], v[static_cast<std::size_t>(j--)]);
  } while (i <= j);
  if (lo < j) compares += plain_quicksort(v, lo, j);
  if (i < hi) compares += plain_quicksort(v, i, hi);
  return compares;
}

// Lists of every length up to a few thousand, with keys drawn from few or many values, or in
// runs, ascending or descending (where the scans run long), or all one: the sort leaves the
// same order (equal keys included) and charges the same comparisons as the plain procedure.
TEST_F(Charges, DepthSortMatchesThePlainProcedure) {
  std::uint32_t seed = 99;
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  for (int n = 1; n < 6000; n += 1 + n / 4) {
    for (int shape = 0; shape < 6; ++shape) {
      std::vector<visible_face> v;
      for (int k = 0; k < n; ++k) {
        const int key = shape == 0   ? next(65536) - 32768  // all 16-bit keys, ends included
                        : shape == 1 ? next(7)              // few values
                        : shape == 2 ? next(n) / 4          // a few of each, as on a mesh
                        : shape == 3 ? k / 3 + next(3)      // rising, a little disordered
                        : shape == 4 ? 9000 - k             // falling
                                     : -4;                  // all one
        v.push_back({static_cast<std::uint16_t>(k), static_cast<std::int16_t>(key)});
      }
      if (shape == 0 && n > 2) v[1].key = -32768, v[2].key = 32767;
      std::vector<visible_face> plain = v;
      const std::uint64_t compares = plain_quicksort(plain, 0, n - 1);
      const ns_t t = timed([&] { sort_faces_by_depth(v.data(), 0, n - 1); });
      ASSERT_EQ(t, cost(Work::sort_compare, compares)) << n << " keys, shape " << shape;
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(v[static_cast<std::size_t>(k)].face, plain[static_cast<std::size_t>(k)].face)
            << n << " keys, shape " << shape << ", entry " << k;
      }
    }
  }
}

// One frame of a small textured scene, stage by stage, against work counted from the results:
// every vertex rotated and projected, every face tested, the listed faces' pixels as they show
// on a blank canvas, a span for every column a triangle spans, the copies' bytes.
TEST_F(Charges, FrameOfAFixedSceneChargesTheCountedWork) {
  const render_test::Mesh mesh = render_test::make_chain(12, 8, 60, 18, 100);
  const int n = mesh.vertices(), nf = mesh.face_count();
  const auto bytes = [&](std::uint64_t b) { return cost(Work::memory_byte, b); };

  EXPECT_EQ(timed([&] { load_transform_input(mesh.x, mesh.y, mesh.z, mesh.nx, mesh.ny, mesh.nz, n); }),
            bytes(12 * n));
  EXPECT_EQ(timed([&] { rotate_object_envmap(30, 60, 20, 65536, n); }),
            cost(Work::vertex_rotated, n) + cost(Work::normal_envmap, n));
  EXPECT_EQ(timed([&] { add_to_array(rotated_z, -300, n); }), bytes(2 * n));
  EXPECT_EQ(timed([&] { project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, n); }),
            cost(Work::point_projected, n));

  const ns_t build = timed(
      [&] { build_face_list(rotated_z, mesh.faces, face_list_buffer, screen_x, screen_y, nf, n); });
  const int listed = visible_face_count;
  ASSERT_GT(listed, 20);
  ASSERT_LT(listed, nf);
  // The sort's input: the listed faces in mesh order. Its comparisons are counted by sorting
  // that input again on its own.
  std::vector<visible_face> unsorted(face_list_buffer, face_list_buffer + listed);
  std::sort(unsorted.begin(), unsorted.end(),
            [](const visible_face& a, const visible_face& b) { return a.face < b.face; });
  const ns_t sort = timed([&] { sort_faces_by_depth(unsorted.data(), 0, listed - 1); });
  EXPECT_EQ(build, cost(Work::face_listed, nf) + sort + bytes(6 * n + 4 * listed));

  std::uint64_t pixels = 0, spans = 0;
  {
    std::vector<std::uint8_t> canvas(kRenderBytes);
    const std::vector<std::uint8_t> solid(kTextureBytes, 1);
    for (int k = 0; k < listed; ++k) {
      const face_record& f = mesh.faces[face_list_buffer[k].face];
      const auto vertex = [&](int i) { return tri_vertex{screen_x[i], screen_y[i], 0, 0}; };
      std::fill(canvas.begin(), canvas.end(), std::uint8_t{0});
      draw_triangle({canvas.data(), kRenderWidth, kRenderWidth, kRenderHeight}, solid.data(),
                    vertex(f.first), vertex(f.second), vertex(f.third));
      pixels += static_cast<std::uint64_t>(std::count(canvas.begin(), canvas.end(), 1));
      const auto [lo, hi] = std::minmax({screen_x[f.first], screen_x[f.second], screen_x[f.third]});
      spans += static_cast<std::uint64_t>(hi - lo);
    }
  }
  ASSERT_GT(pixels, 2000u);
  EXPECT_EQ(timed([&] {
              draw_face_list(screen_x, screen_y, envmap_u, envmap_v, mesh.faces, face_list_buffer, nf);
            }),
            cost(Work::pixel_drawn, pixels) + cost(Work::texture_column, spans));

  // The present: the window through the VGA, then the whole buffer cleared in memory.
  EXPECT_EQ(timed([] { present_renderbuf(); }),
            machine.costs.vga_byte * kWindowBytes + bytes(kRenderBytes));
}

// The picture and array helpers: per-pixel changes as effect pixels, copies as bytes.
TEST_F(Charges, PictureAndArrayHelpersChargeTheirWholeExtent) {
  std::vector<std::uint8_t> picture(kWindowBytes, 1);
  std::vector<std::int16_t> a(100), b(100);
  std::vector<face_record> faces(10), more(10);
  struct Case {
    const char* name;
    std::function<void()> run;
    ns_t expected;
  };
  const Case cases[] = {
      {"copy_picture_to_window", [&] { copy_picture_to_window(picture); }, cost(Work::memory_byte, 64000)},
      {"add_to_picture", [&] { add_to_picture(picture, 3); }, cost(Work::effect_pixel, 64000)},
      {"toggle_masked_window", [&] { toggle_masked_window(picture); }, cost(Work::effect_pixel, 64000)},
      {"stamp_mask", [] { stamp_mask(kWindowOffset, 9); }, cost(Work::effect_pixel, 2400)},
      {"stamp_mask_block0", [] { stamp_mask_block0(9); }, cost(Work::effect_pixel, 2400)},
      {"shift_texture_colors", [] { shift_texture_colors(block_selectors[0]); },
       cost(Work::effect_pixel, 65536)},
      {"subtract_table_value", [&] { subtract_table_value(a, 3, 40); }, cost(Work::memory_byte, 80)},
      {"append_vertices", [&] { append_vertices(10, 30, a, b, a, b, a, b); }, cost(Work::memory_byte, 180)},
      {"append_uv", [&] { append_uv(0, 50, a, b, a, b); }, cost(Work::memory_byte, 200)},
      {"append_faces", [&] { append_faces(5, 10, 0, faces, more); }, cost(Work::memory_byte, 80)},
      {"restore_object", [] { restore_object(); }, cost(Work::memory_byte, sizeof(object_vertices))},
      {"rotate_object", [] { rotate_object(0, 90, 0, 65536, 500); }, cost(Work::vertex_rotated, 500)},
      {"store_transform_output", [&] { store_transform_output(a, a, a, a, a, 100); },
       cost(Work::memory_byte, 1000)},
  };
  for (const Case& c : cases) EXPECT_EQ(timed(c.run), c.expected) << c.name;
}

}  // namespace
