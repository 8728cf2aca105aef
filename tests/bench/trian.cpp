// The object part's triangle filler on its largest model: the hand's 4042 faces, turned, sorted
// and mapped as the renderer's mode 1 does, then filled one after another into the off-screen
// frame. Counts triangles (and pixels) per wall second; the transform and the sort stay outside
// the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "modshow/effects/envir.h"
#include "tests/modshow/effects/effect_machine.h"
#include "vpc/pc.h"

namespace {

using namespace modshow;

struct Face {
  std::int32_t x[3], y[3], u[3], v[3];
};

// The hand at scale 3000 (z 1200), turned by `turn`, its faces in drawing order with their
// filler input.
std::vector<Face> hand_faces(int turn) {
  testing::load_model(5);
  sx = sy = 3000;
  sz = 1200;
  KA = turn, KB = 2 * turn, KG = 3 * turn;
  changeview();
  changenormals();
  sort();
  std::vector<Face> out;
  for (int key = 255; key >= 0; --key) {
    for (auto j = bucket[static_cast<std::size_t>(key)]; j >= 1; --j) {
      const face4& f = objfaces[bucket[j * 256 + static_cast<std::uint32_t>(key)]];
      Face d{};
      const int vs[3] = {f.a, f.b, f.c};
      for (int k = 0; k < 3; ++k) {
        const auto v = static_cast<std::size_t>(vs[k]);
        const bool away = viewnz[v] < 0;
        d.x[k] = viewx[v];
        d.y[k] = viewy[v];
        d.u[k] = (away ? -viewnx[v] : viewnx[v]) & 0xFF;
        d.v[k] = (away ? -viewny[v] : viewny[v]) & 0xFF;
      }
      out.push_back(d);
    }
  }
  return out;
}

void BM_FillHand(benchmark::State& state) {
  vpc::Machine machine;  // the transform charges its work to a machine
  std::vector<std::uint8_t> tex(kTextureBytes);
  for (std::uint32_t i = 0; i < kTextureBytes; ++i) tex[i] = static_cast<std::uint8_t>((i ^ (i >> 8)) & 63);
  texture = tex;
  VIDEOSTART = objframe_screen();
  inittaby();
  std::vector<std::vector<Face>> frames;
  for (int t = 0; t < 8; ++t) frames.push_back(hand_faces(t * 23));
  std::int64_t triangles = 0;
  trianwork = {};
  std::size_t n = 0;
  for (auto _ : state) {
    for (const Face& f : frames[n++ % frames.size()]) {
      X1 = f.x[0], Y1 = f.y[0], TX1 = f.u[0], TY1 = f.v[0];
      X2 = f.x[1], Y2 = f.y[1], TX2 = f.u[1], TY2 = f.v[1];
      X3 = f.x[2], Y3 = f.y[2], TX3 = f.u[2], TY3 = f.v[2];
      trian();
    }
    benchmark::DoNotOptimize(objframe);
    triangles += objtab[5].fcount;
  }
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
  state.counters["pixels"] =
      benchmark::Counter(static_cast<double>(trianwork.pixels), benchmark::Counter::kIsRate);
  texture = {};
}
BENCHMARK(BM_FillHand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
