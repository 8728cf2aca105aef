// What the effect parts' loops cost in virtual time: one fixed frame of each loop charges
// exactly the work counted from what it drew or stepped, at the cost table's unit costs. Port,
// VGA, file and service costs are set to 0 here, so the clock moves by counted work alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modshow/effects/envir.h"
#include "modshow/effects/hexfire.h"
#include "modshow/effects/lattice.h"
#include "modshow/effects/lens.h"
#include "modshow/effects/merc.h"
#include "modshow/effects/models.h"
#include "modshow/effects/parts.h"
#include "modshow/effects/pictures.h"
#include "modshow/effects/trian.h"
#include "modshow/effects/vecplot.h"
#include "modshow/effects/voxel.h"
#include "tests/modshow/effects/effect_machine.h"
#include "tests/modshow/effects/plain_trian.h"

namespace modshow {
namespace {

using vpc::ns_t;
using vpc::Work;
using Counts = std::vector<std::pair<Work, std::uint64_t>>;

vpc::MachineConfig work_only_config() {
  vpc::MachineConfig cfg = testing::effect_config();
  cfg.costs.port_io = 0;
  cfg.costs.vga_byte = 0;
  cfg.costs.service_call = 0;
  cfg.costs.file_byte = 0;
  cfg.costs.soundkit_call = 0;
  return cfg;
}

struct WorkMachine : testing::EffectMachine {
  WorkMachine() : EffectMachine(work_only_config()) {
    vpc::cli();  // no handler runs inside a measurement
  }
};

ns_t counted(const Counts& counts) {
  const vpc::Costs unit;
  ns_t sum = 0;
  for (const auto& [kind, n] : counts) sum += unit.work_cost(kind) * static_cast<ns_t>(n);
  return sum;
}

// The object part's hand, turned and placed so that every face stays inside the filler's limits.
void load_hand() {
  testing::load_model(5);
  curback = scenetab[1].background;
  sx = sy = 3000;
  sz = 1200;
  KA = 232, KB = 128, KG = 192;
  tx = 160, ty = 100;
  changeview();
  changenormals();
  sort();
}

// What the renderer hands the filler, drawn by the plain procedure: the faces and their rows and
// pixels. Each vertex brings its screen position and, from its turned normal (turned toward the
// viewer where it points away), its texture position: the normal's low bytes, or in mode 3 the
// ratios (depth / x + 128, depth / y + 128) mod 256, 0 for a zero divisor. Modes 2 and 3 leave
// out the faces whose three normals all point away.
struct PlainFaces {
  std::uint64_t faces = 0, rows = 0, pixels = 0;
};
PlainFaces plain_faces(int mode) {
  std::vector<std::uint8_t> frame(kFrameWidth * kFrameRows);
  const auto ratio = [](int r, int c) { return ((c == 0 ? 128 : r / c) + 128) & 0xFF; };
  PlainFaces drawn;
  for (std::uint32_t key = 0; key < 256; ++key)
    for (std::uint32_t j = 1; j <= bucket[key]; ++j) {
      const face4& f = objfaces[bucket[j * 256 + key]];
      std::array<int, 4> v[3];
      int away = 0;
      for (int k = 0; k < 3; ++k) {
        const auto i = static_cast<std::size_t>(k == 0 ? f.a : k == 1 ? f.b : f.c);
        int p = viewnx[i], q = viewny[i], r = viewnz[i];
        if (r < 0) {
          p = static_cast<std::int16_t>(-p), q = static_cast<std::int16_t>(-q), r = static_cast<std::int16_t>(-r);
          ++away;
        }
        v[k] = {viewx[i], viewy[i], mode == 3 ? ratio(r, p) : p & 0xFF, mode == 3 ? ratio(r, q) : q & 0xFF};
      }
      if (mode != 1 && away == 3) continue;
      const testing::PlainDrawn d = testing::plain_trian(v, frame, texture);
      drawn.faces += 1;
      drawn.rows += d.rows;
      drawn.pixels += d.pixels;
    }
  return drawn;
}

struct Case {
  std::string loop;
  std::function<void()> setup;  // not timed
  std::function<void()> frame;  // timed
  std::function<Counts()> work;  // counted after the frame
};

TEST(EffectCharges, AFrameOfEachLoopChargesItsCountedWork) {
  mercshape shape{};
  std::vector<std::uint8_t> grid(lattice::kCells), next(lattice::kCells);
  lattice::turns turns;
  const auto gas = [&] {
    for (int i = 0; i < lattice::kCells; ++i)  // every gas state, walls here and there
      grid[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 97 == 0 ? 0x80 : (i * 37) % 128);
  };
  const auto field = [] {
    scrbuffptrp = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
    alloc_merclighttab();
  };
  const auto world = [](std::uint16_t h) {
    scrbuffptrp = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
    testing::voxel_blocks();
    const auto light = vpc::mem(lighttabptr, kLightvoxBytes);
    std::fill(light.begin(), light.end(), std::uint8_t{9});
    const auto land = vpc::mem(landscapeptr, kLandBytes);
    for (std::uint32_t i = 0; i < kLandBytes; i += 2) {
      land[i] = static_cast<std::uint8_t>(h);
      land[i + 1] = static_cast<std::uint8_t>(h >> 8);
    }
    const auto frame = vpc::mem(scrbuffptrp, kFrameBytes);
    std::fill(frame.begin(), frame.end(), std::uint8_t{0});
  };
  const auto nonzero = [](std::uint32_t at, std::uint32_t bytes) {
    const auto s = vpc::mem(at, bytes);
    return static_cast<std::uint64_t>(bytes - std::count(s.begin(), s.end(), std::uint8_t{0}));
  };
  constexpr std::uint16_t kFlat = 800;
  constexpr std::uint32_t kEye = 200;  // eighths of a height: above the flat land's floor

  const Case cases[] = {
      {"drop field shading and clear", field, showdrops,
       [] { return Counts{{Work::drop_pixel, 64000}, {Work::memory_byte, kFieldBytes}}; }},
      {"palette crossfade step",
       [] {
         multableptr = getmem_or_die(kMultableBytes);
         makemul();
         sync[kFadeSource] = 0;
         sync[kFadeTarget] = 8;
       },
       setpall, [] { return Counts{{Work::fade_component, 768}}; }},
      {"multiply table", [] { multableptr = getmem_or_die(kMultableBytes); }, makemul,
       [] { return Counts{{Work::multable_entry, 65536}}; }},
      {"merc morph, rotation and corners", initmerc,
       [&] {
         morph(merc_key_shapes(), shape, 0, 1, 40);
         transform_points(shape, makerot(3, 5, 7, 1));
       },
       // 32 bytes of two lookups, 9 entries of 3 products twice, 8 corners of 2 x 3 lookups
       [] { return Counts{{Work::multable_lookup, 64 + 48}, {Work::rotation_product, 54}}; }},
      {"lattice collision", gas, [&] { lattice::collide(grid, 1, turns); },
       [&] {
         // Cells of a class of 2 or more go through the turn counter and the choice: counted
         // from the cells as they were.
         gas();
         std::uint64_t classes = 0;
         for (std::uint8_t s : grid) classes += s < 128 && lattice::outcomes[s][0] >= 2;
         return Counts{{Work::lattice_collide_cell, lattice::kCells}, {Work::lattice_collide_choice, classes}};
       }},
      {"lattice propagation", gas, [&] { lattice::propagate(grid, next, 1); },
       [] { return Counts{{Work::lattice_move_cell, lattice::kCells}}; }},
      {"lattice shown", gas, [&] { lattice::show(grid, 1, 0); },
       [] { return Counts{{Work::lattice_cell_shown, lattice::kCells}}; }},
      {"heat table", [] {}, makeheattab, [] { return Counts{{Work::heattab_entry, 2048 * 8}}; }},
      {"burning gas step",
       [] {
         scrbuffptrp = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
         makeheattab();
       },
       firemove, [] { return Counts{{Work::fire_move_cell, lattice::kCells}}; }},
      {"landscape", [] { landscapeptr = getmem_or_die(kLandBytes); }, makelandscape,
       [] { return Counts{{Work::memory_byte, kLandBytes}, {Work::land_point, kLandSize * kLandSize}}; }},
      {"voxel caster",
       [&] {
         world(kFlat);
         cam.zobs = kEye;
       },
       voxel,
       [&] {
         // On flat land a depth row's samples share one screen row; a sample's span is tested
         // column by column when that row is on the screen and the span lies within 0..317.
         std::uint64_t tested = 0;
         for (int d = 0; d < kDepths; ++d) {
           const int off = div32(static_cast<int>(kEye) - kFlat / 8, d);
           if (off > 99 || off < -100) continue;
           const int w = 360 / (2 * d + 1) + 4;
           for (int i = -d; i <= d; ++i) {
             const int col = div352(i, d);
             if (col >= 0 && col + w <= 318) tested += static_cast<std::uint64_t>(w);
           }
         }
         EXPECT_GT(tested, 0u);
         // Every new top is a pixel of its own (a column's tops only rise), in colour 9.
         return Counts{{Work::voxel_sample, kDepths * kDepths},
                       {Work::voxel_column_test, tested},
                       {Work::voxel_top_drawn, nonzero(scrbuffptrp, kFrameBytes)}};
       }},
      {"voxel fill, copy and clear", [&] { world(kFlat); }, voxelblit,
       [] { return Counts{{Work::column_fill_pixel, 64000}, {Work::memory_byte, 64000}}; }},
      {"fire fill", [&] { world(kFlat); }, filldown, [] { return Counts{{Work::column_fill_pixel, 64000}}; }},
      {"fire filter", [&] { world(kFlat); }, [] { burnpass(320, 63680, -319); },
       [] { return Counts{{Work::burn_quad, 63680 / 4}}; }},
      {"lens",
       [] {
         lens.lensx = 100;
         lens.lensy = 60;  // rows 39..166: the whole lens on the screen
       },
       drawlens,
       [] {
         std::uint64_t under = 0;
         for (std::uint16_t w : lens_data().rows) under += 2u * w;
         return Counts{{Work::lens_pixel, under}};
       }},
      {"dot cloud", [] {},
       [] {
         vecview v;
         v.sx = v.sy = v.sz = 100;
         v.a1 = 10, v.a2 = 20, v.a3 = 30;
         v.tx = 160, v.ty = 100;
         vecframe(v);
       },
       [] { return Counts{{Work::dot_turned, 300}}; }},
      {"object vertices, normals and buckets", load_hand,
       [] {
         changeview();
         changenormals();
         sort();
       },
       [] {
         return Counts{{Work::object_point_turned, 2 * objtab[5].vcount},
                       {Work::face_bucketed, objtab[5].fcount}};
       }},
      {"object dots", load_hand, drawpoints,
       [] { return Counts{{Work::memory_byte, 64000}, {Work::object_dot, objtab[5].vcount}}; }},
      {"rotator",
       [] {
         initpic();
         initrotator();
         curpic = rotpic + kPicturePalette;
         rotator.rotangle = 20;
         rotator.rotx = 100;
         rotator.roty = 50;
       },
       rotatepicture, [] { return Counts{{Work::rotator_pixel, 64000}}; }},
  };
  for (const Case& c : cases) {
    WorkMachine w;
    c.setup();
    const ns_t before = vpc::now();
    c.frame();
    const ns_t took = vpc::now() - before;
    EXPECT_EQ(took, counted(c.work())) << c.loop;
  }

  // The three face modes: the faces, rows and pixels a plain rendering of the same faces draws.
  for (int mode = 1; mode <= 3; ++mode) {
    WorkMachine w;
    initgouraud();
    texture = vpc::mem(TEXTURESEL, 0, kTextureBytes);
    load_hand();
    const PlainFaces plain = plain_faces(mode);
    const ns_t before = vpc::now();
    drawfaces(mode);
    const ns_t took = vpc::now() - before;
    texture = {};
    ASSERT_GT(plain.pixels, plain.rows);
    ASSERT_GT(plain.rows, plain.faces);
    Counts expect = {{Work::memory_byte, 64000},
                     {Work::face_drawn, plain.faces},
                     {Work::trian_row, plain.rows},
                     {Work::trian_pixel, plain.pixels}};
    if (mode == 3) expect.push_back({Work::ratio_divided, 6 * plain.faces});
    EXPECT_EQ(took, counted(expect)) << "faces, mode " << mode;
  }
}

// At the reference machine's pace the hand (2735 vertices and normals, 4042 faces) cannot be
// turned, sorted and drawn within two 14.3 ms refreshes of the 70 Hz display.
TEST(EffectCharges, TheHandTakesMoreThanTwoRefreshes) {
  WorkMachine w;
  initgouraud();
  texture = vpc::mem(TEXTURESEL, 0, kTextureBytes);
  load_hand();
  const ns_t before = vpc::now();
  changeview();
  changenormals();
  sort();
  drawfaces(2);
  const ns_t took = vpc::now() - before;
  texture = {};
  EXPECT_GT(took, 2 * vpc::kNsPerSecond / 70);
}

}  // namespace
}  // namespace modshow
