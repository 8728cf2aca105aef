// One frame of a polygon scene without the present: rotate (with environment-map coordinates),
// depth offset, project, build and sort the visible-face list, and paint it, for a 3000-vertex,
// 6000-face textured mesh that covers about a third of the window. Target: 2000 frames a second.
#include <benchmark/benchmark.h>

#include <algorithm>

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

// The machine with two texture blocks, and the two linked tori loaded as the model.
struct Scene {
  vpc::Machine machine;
  render_test::Mesh mesh = render_test::make_chain(50, 30, 80, 26, 120);
  Scene() {
    for (int k = 0; k < 2; ++k) {
      block_selectors[k] = render_test::make_block(machine);
      render_test::fill_texture(vpc::mem(block_selectors[k], 0, kBlockBytes).data());
    }
    set_texture_table();
    load_transform_input(mesh.x, mesh.y, mesh.z, mesh.nx, mesh.ny, mesh.nz, mesh.vertices());
  }
};

void BM_RenderFrame(benchmark::State& state) {
  Scene scene;
  const auto& mesh = scene.mesh;
  const int n = mesh.vertices(), nf = mesh.face_count();

  int angle = 0;
  std::int64_t covered = 0, faces = 0;
  for (auto _ : state) {
    const bool sample = angle % 36 == 0;  // coverage of every 36th frame, outside the timing
    if (sample) {
      state.PauseTiming();
      std::fill(std::begin(render_buffer), std::end(render_buffer), std::uint8_t{0});
      state.ResumeTiming();
    }
    rotate_object_envmap(angle, (angle * 2) % 360, (angle * 3) % 360, 65536, n);
    add_to_array(rotated_z, -300, n);
    project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, n);
    build_face_list(rotated_z, mesh.faces, face_list_buffer, screen_x, screen_y, nf, n);
    draw_face_list(screen_x, screen_y, envmap_u, envmap_v, mesh.faces, face_list_buffer, nf);
    benchmark::DoNotOptimize(render_buffer);
    faces += visible_face_count;
    if (sample) {
      state.PauseTiming();
      for (int r = 0; r < kWindowHeight; ++r) {
        const std::uint8_t* row = render_buffer + kWindowOffset + r * kRenderWidth;
        covered += std::count_if(row, row + kWindowWidth, [](std::uint8_t p) { return p != 0; });
      }
      state.ResumeTiming();
    }
    angle = (angle + 1) % 360;
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  const double samples = static_cast<double>((state.iterations() + 35) / 36);
  state.counters["window_share"] = static_cast<double>(covered) / samples / kWindowBytes;
  state.counters["faces_painted"] = static_cast<double>(faces) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frame cut short after each stage (rotate, project, build and sort, paint), with the same
// turns as above, to see where the time goes.
void BM_RenderUpTo(benchmark::State& state) {
  Scene scene;
  const auto& mesh = scene.mesh;
  const int n = mesh.vertices(), nf = mesh.face_count();
  const int stages = static_cast<int>(state.range(0));
  int angle = 0;
  for (auto _ : state) {
    rotate_object_envmap(angle, (angle * 2) % 360, (angle * 3) % 360, 65536, n);
    add_to_array(rotated_z, -300, n);
    if (stages >= 2) project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, n);
    if (stages >= 3) build_face_list(rotated_z, mesh.faces, face_list_buffer, screen_x, screen_y, nf, n);
    if (stages >= 4) {
      draw_face_list(screen_x, screen_y, envmap_u, envmap_v, mesh.faces, face_list_buffer, nf);
    }
    benchmark::DoNotOptimize(render_buffer);
    angle = (angle + 1) % 360;
  }
  const char* names[] = {"", "rotate", "+project", "+build and sort", "+paint"};
  state.SetLabel(names[stages]);
}
BENCHMARK(BM_RenderUpTo)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
