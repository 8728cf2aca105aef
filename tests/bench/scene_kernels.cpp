// The per-pixel kernels of the scenes, one frame each: tunnel_step over the 64000 pixels of map
// pair A, the bump map's lighting of 198 x 316 pixels with two lights over a relief, the render
// buffer's overlay onto block 0 (these three without the copy to the screen), and on the RGB
// display the distortion map's 160 x 100 entries, the additive picture and a flare, and rows
// 0-132 of the three planes written into video memory through the window; and a whole mode 13h
// picture written into video memory through the window.
// Counter pixels_per_s: output pixels (RGB present: plane pixels) a wall second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "vpc/machine/machine.h"
#include "vpc/pc.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/scenes/bump.h"
#include "xmshow/scenes/distortion.h"
#include "xmshow/scenes/flares.h"
#include "xmshow/scenes/overlay.h"
#include "xmshow/scenes/rgb_display.h"
#include "xmshow/scenes/tunnel.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/entry.h"
#include "xmshow/show/picture_slots.h"

namespace {

using namespace xmshow;

struct Rig {
  vpc::Machine machine;
  Rig() {
    reset_program_data();
    alloc_dos_blocks();
  }
};

void BM_TunnelStep(benchmark::State& state) {
  Rig rig;
  auto texture = vpc::mem(block_selectors[1], 0, kBlockBytes);
  for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(i * 7);
  load_tunnel_maps(tunnel_pair_a());
  for (auto _ : state) {
    tunnel_step(2, 2);
    benchmark::DoNotOptimize(vpc::mem(block_selectors[0], 0, 1).data());
  }
  state.counters["pixels_per_s"] = benchmark::Counter(64000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TunnelStep);

void BM_BumpLighting(benchmark::State& state) {
  Rig rig;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      slot_images[0][320 * y + x] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 9.0) * std::cos(y / 7.0));
  int frame = 0;
  for (auto _ : state) {
    bump_state.light_1 = light_path_1[static_cast<std::size_t>(frame % 300)];
    bump_state.light_2 = light_path_2[static_cast<std::size_t>(frame % 100)];
    ++frame;
    light_bump_frame();
    benchmark::DoNotOptimize(bump_frame_buffer.data());
  }
  state.counters["pixels_per_s"] = benchmark::Counter(198.0 * 316 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BumpLighting);

void BM_Overlay(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kRenderBytes; i += 3) render_buffer[i] = static_cast<std::uint8_t>(i);
    state.ResumeTiming();
    overlay_renderbuf(kWindowOffset);
    benchmark::DoNotOptimize(render_buffer);
  }
  state.counters["pixels_per_s"] = benchmark::Counter(64000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Overlay);

void BM_RgbDistort(benchmark::State& state) {
  Rig rig;
  init_rgb_display();
  for (auto _ : state) {
    rgb_frame_distort();
    benchmark::DoNotOptimize(rgb_plane(kRgbRed).data());
  }
  state.counters["pixels_per_s"] = benchmark::Counter(320.0 * 100 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RgbDistort);

void BM_RgbPictureAndFlare(benchmark::State& state) {
  Rig rig;
  init_rgb_display();
  for (auto _ : state) {
    add_rgb_picture();
    add_flare(160, 60);
    benchmark::DoNotOptimize(rgb_plane(kRgbRed).data());
  }
  state.counters["pixels_per_s"] = benchmark::Counter((320.0 * 100 + 100 * 50) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RgbPictureAndFlare);

void BM_RgbPresent(benchmark::State& state) {
  Rig rig;
  init_rgb_display();
  for (int channel : {kRgbRed, kRgbGreen, kRgbBlue}) {
    auto plane = rgb_plane(channel);
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>((i * (3 + channel)) & 63);
  }
  for (auto _ : state) {
    present_rgb();
    flip_rgb_pages();
  }
  state.counters["pixels_per_s"] = benchmark::Counter(320.0 * 133 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RgbPresent);

void BM_Mode13Present(benchmark::State& state) {
  Rig rig;
  set_mode13();
  for (std::uint32_t i = 0; i < kPictureBytes; ++i) slot_images[0][i] = static_cast<std::uint8_t>(i * 5);
  for (auto _ : state) vpc::vga_write_block(0, slot_images[0], kPictureBytes);
  state.counters["pixels_per_s"] = benchmark::Counter(64000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mode13Present);

}  // namespace

BENCHMARK_MAIN();
