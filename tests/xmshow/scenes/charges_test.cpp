// What the scenes' counted loops cost in virtual time: a fixed frame of each charges the work
// it does, counted by hand, at the machine's cost table, and nothing else; and the two-light
// relief, the heaviest per-pixel loop, takes longer than a refresh on the reference machine.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tests/xmshow/scenes/scene_rig.h"
#include "xmshow/scenes/bump.h"
#include "xmshow/scenes/distortion.h"
#include "xmshow/scenes/flares.h"
#include "xmshow/scenes/intro.h"
#include "xmshow/scenes/landscape.h"
#include "xmshow/scenes/overlay.h"
#include "xmshow/scenes/q15_turn.h"
#include "xmshow/scenes/rgb_display.h"
#include "xmshow/scenes/rgb_object.h"
#include "xmshow/scenes/rgb_overlay.h"
#include "xmshow/scenes/tunnel.h"
#include "xmshow/scenes/wave.h"

namespace {

using namespace xmshow;
using vpc::ns_t;
using vpc::Work;

struct ChargeRig : scene_test::Rig {
  ChargeRig() {
    set_mode13();
    vpc::cli();  // no handler runs inside a measurement
  }
  static ns_t timed(const std::function<void()>& fn) {
    const ns_t before = vpc::now();
    fn();
    return vpc::now() - before;
  }
};

TEST(SceneCharges, AFrameOfEachLoopChargesItsCountedWork) {
  ChargeRig r;
  const vpc::Costs& c = r.m.costs;
  static const std::array<std::uint8_t, 40 * 30> sprite{};
  static const std::array<std::uint8_t, 768> palette{};
  static const std::array<std::uint8_t, 64000> picture{};
  struct Case {
    const char* loop;
    std::function<void()> frame;
    std::vector<std::pair<Work, std::uint64_t>> work;
    std::uint64_t vga_bytes = 0, port_writes = 0;
  };
  const std::vector<Case> cases = {
      {"bump lighting", [] { light_bump_frame(); }, {{Work::bump_pixel, 198 * 316}, {Work::memory_byte, 2 * 320}}},
      {"tunnel step", [] { tunnel_step(2, 2); }, {{Work::tunnel_pixel, 64000}}},
      // The page flip writes the start address's two CRTC registers, index and data in one word each.
      {"distortion map", [] { rgb_frame_distort(); }, {{Work::map_entry, 160 * 100}}, 0, 2},
      {"morph step", [] { morph_map_step(); }, {{Work::map_step_entry, 160 * 100}}},
      {"clamped add", [] { add_indexed_image({sprite.data(), 40, 30, 40, palette.data()}, 10, 20, {0, 1, 2}); },
       {{Work::rgb_add_pixel, 40 * 30}}},
      {"plane fade", [] { fade_rgb_planes(); }, {{Work::rgb_fade_byte, 3 * 150 * 320}}},
      {"flare points", [] { project_flare_points(q15_turn_at(40, 300, 7)); },
       {{Work::q15_point_turned, kFlarePoints}, {Work::q15_point_projected, kFlarePoints}}},
      {"wobble", [] { wobble_vertices(9, 500); }, {{Work::vertex_wobbled, 500}}},
      {"block copy", [] { copy_to_block(picture, block_selectors[1]); }, {{Work::memory_byte, 64000}}},
      {"short block copy", [] { copy_to_block(std::span(picture).first(100), block_selectors[1]); },
       {{Work::memory_byte, 100}}},
      {"dissolve step", [] { dissolve_step(); }, {{Work::effect_pixel, 64000}}, 64000},
      {"overlay", [] { overlay_renderbuf(0); }, {{Work::effect_pixel, 64000}, {Work::memory_byte, kRenderBytes}}},
      {"height samples", [] { sample_heights(0); }, {{Work::effect_pixel, kGridVertices}}},
      // Four video planes of 399 lines of 80 bytes, each gathered from the colour planes and
      // written through the window; a map mask write before each video plane.
      {"RGB present", [] { present_rgb(); }, {{Work::rgb_present_byte, 4 * 399 * 80}}, 4 * 399 * 80, 4},
  };
  for (const Case& k : cases) {
    ns_t counted = static_cast<ns_t>(k.vga_bytes) * c.vga_byte + static_cast<ns_t>(k.port_writes) * c.port_io;
    for (const auto& [kind, n] : k.work) counted += c.work_cost(kind) * static_cast<ns_t>(n);
    EXPECT_EQ(ChargeRig::timed(k.frame), counted) << k.loop;
  }
}

// One refresh of mode 13h is 14.27 ms (70.09 Hz): the relief's lighting and its copy to the
// screen take several, so its lights step well below the refresh rate.
TEST(SceneCharges, ABumpFrameTakesLongerThanARefresh) {
  ChargeRig r;
  init_bump();
  vpc::cli();
  const ns_t frame = ChargeRig::timed([] { bump_frame(); });
  EXPECT_GT(frame, 14'270'000);
  EXPECT_GT(frame, 4 * 14'270'000);  // about 80 ms: 62568 pixels of 82 clocks each
}

}  // namespace
