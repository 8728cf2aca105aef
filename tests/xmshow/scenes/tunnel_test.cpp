// The tunnel renderer, its built-in map pairs, the panel and column sets, and the panel scenes
// with their first-time flashes.
#include "xmshow/scenes/tunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <vector>

#include "tests/xmshow/scenes/scene_rig.h"
#include "vpc/core/fault.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/scenes/panels.h"
#include "xmshow/scenes/tunnel_panels.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;

// A texture whose texel names its row and column: row in the high nibble, column in the low.
void fill_texture(std::span<std::uint8_t> t) {
  for (int i = 0; i < 65536; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i >> 8) * 16 + (i & 255));
}

TEST(TunnelStep, FetchesBeforeTheAdvanceAndOnlyTheLowBytesCount) {
  scene_test::Rig r;
  fill_texture(r.block(1));
  load_tunnel_maps(tunnel_pair_a());
  r.block(2)[0] = 2, r.block(3)[0] = 3;
  r.block(2)[1] = 255, r.block(3)[1] = 254;
  const std::vector<std::uint8_t> u(r.block(2).begin(), r.block(2).begin() + 64000);
  const std::vector<std::uint8_t> v(r.block(3).begin(), r.block(3).begin() + 64000);
  tunnel_step(257, -1);  // (1, 255)
  // Every pixel, the last of each row too, is its texel before the step; every map byte moved.
  for (std::size_t i = 0; i < 64000; ++i) {
    ASSERT_EQ(r.block(0)[i], r.block(1)[u[i] * 256u + v[i]]) << i;
    ASSERT_EQ(r.block(2)[i], static_cast<std::uint8_t>(u[i] + 1)) << i;
    ASSERT_EQ(r.block(3)[i], static_cast<std::uint8_t>(v[i] + 255)) << i;
  }
  EXPECT_EQ(r.block(0)[0], r.block(1)[2 * 256 + 3]);
  EXPECT_EQ(r.block(0)[1], r.block(1)[255 * 256 + 254]);
  EXPECT_EQ(r.block(2)[0], 3);
  EXPECT_EQ(r.block(3)[0], 2);
  EXPECT_EQ(r.block(2)[1], 0);
  EXPECT_EQ(r.block(3)[1], 253);
}

TEST(TunnelStep, StandsStillAtZeroAndComesBackAfter256UnitSteps) {
  scene_test::Rig r;
  fill_texture(r.block(1));
  load_tunnel_maps(tunnel_pair_b());
  tunnel_step(0, 0);
  const std::vector<std::uint8_t> first(r.block(0).begin(), r.block(0).begin() + 64000);
  tunnel_step(0, 0);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), r.block(0).begin()));
  for (int i = 0; i < 256; ++i) tunnel_step(1, 1);
  EXPECT_TRUE(std::equal(tunnel_pair_b().u.begin(), tunnel_pair_b().u.end(), r.block(2).begin()));
  EXPECT_TRUE(std::equal(tunnel_pair_b().v.begin(), tunnel_pair_b().v.end(), r.block(3).begin()));
  tunnel_step(0, 0);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), r.block(0).begin()));
}

TEST(TunnelMaps, AngleGoesRoundAndDepthGrowsFromTheCornerToTheVanishingPoint) {
  for (const tunnel_map_pair* pair : {&tunnel_pair_a(), &tunnel_pair_b()}) {
    // Every angle shows somewhere; the farthest corner is at depth 0 or next to it.
    const std::set<std::uint8_t> angles(pair->u.begin(), pair->u.end());
    EXPECT_EQ(angles.size(), 256u);
    const int corners[] = {pair->v[0], pair->v[319], pair->v[199 * 320], pair->v[63999]};
    EXPECT_LE(*std::min_element(std::begin(corners), std::end(corners)), 1);
    // Along the middle row, depth rises (before it wraps) from the left edge inward.
    int rises = 0;
    for (int x = 1; x < 60; ++x) rises += pair->v[100 * 320 + x] >= pair->v[100 * 320 + x - 1];
    EXPECT_EQ(rises, 59);
  }
  EXPECT_FALSE(std::equal(tunnel_pair_a().v.begin(), tunnel_pair_a().v.end(), tunnel_pair_b().v.begin()));
}

// Depth goes on to the vanishing point: walking in to it along the row through it, V only ever
// steps forward (modulo 256), and by more than a whole turn, so it wraps; and no two neighbouring
// pixels anywhere are more than a few texels apart in depth, so the rings near the vanishing
// point stay rings and do not break up into noise.
TEST(TunnelMaps, DepthWrapsOnTheWayToTheVanishingPointInSmallSteps) {
  const auto step = [](std::uint8_t from, std::uint8_t to) { return static_cast<std::uint8_t>(to - from); };
  const auto apart = [&](std::uint8_t a, std::uint8_t b) { return std::min(step(a, b), step(b, a)); };
  const struct {
    const tunnel_map_pair* pair;
    int row, vanishing_x;
  } cases[] = {{&tunnel_pair_a(), 100, 159}, {&tunnel_pair_b(), 84, 129}};
  for (const auto& c : cases) {
    const auto& v = c.pair->v;
    int travelled = 0;
    for (int x = 1; x <= c.vanishing_x; ++x) {
      const int s = step(v[static_cast<std::size_t>(320 * c.row + x - 1)], v[static_cast<std::size_t>(320 * c.row + x)]);
      ASSERT_LE(s, 12) << "x " << x;
      travelled += s;
    }
    EXPECT_GT(travelled, 300);
    int largest = 0;
    for (std::size_t i = 320; i < 64000; ++i) {
      largest = std::max<int>(largest, apart(v[i], v[i - 320]));
      if (i % 320) largest = std::max<int>(largest, apart(v[i], v[i - 1]));
    }
    EXPECT_LE(largest, 12);
  }
}

TEST(PanelSets, EachSetTilesTheFrameOnce) {
  scene_test::Rig r;
  const struct {
    panel_set set;
    std::size_t members;
  } sets[] = {{panel_set::bands, 3},         {panel_set::six_panels, 6},  {panel_set::eight_panels, 8},
              {panel_set::three_columns, 3}, {panel_set::six_columns, 6}, {panel_set::eight_columns, 8}};
  for (const auto& c : sets) {
    ASSERT_EQ(panel_members(c.set).size(), c.members);
    std::vector<int> cover(64000, 0);
    for (const panel_rect& p : panel_members(c.set))
      for (int y = p.y; y < p.y + p.height; ++y)
        for (int x = p.x; x < p.x + p.width; ++x) ++cover[static_cast<std::size_t>(320 * y + x)];
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int n) { return n == 1; })) << static_cast<int>(c.set);
  }
  // Only the low byte of a panel colour counts; columns are always 113.
  fill_panel(panel_set::bands, 3, block_selectors[0], 384);
  EXPECT_EQ(r.block(0)[320 * 50], 128);
  EXPECT_EQ(r.block(0)[320 * 149 + 319], 128);
  EXPECT_EQ(r.block(0)[320 * 150], 0);
  fill_column(panel_set::eight_columns, 8, block_selectors[0]);
  EXPECT_EQ(r.block(0)[280], 113);
  EXPECT_EQ(r.block(0)[279], 0);
  EXPECT_THROW(fill_panel(panel_set::six_panels, 7, block_selectors[0], 1), vpc::Fault);
  EXPECT_THROW(fill_column(panel_set::bands, 1, block_selectors[0]), vpc::Fault);
}

// A panel scene on a machine in mode 13h that keeps the DAC at every retrace.
struct PanelRig : scene_test::Rig {
  PanelRig() {
    set_mode13();
    for (int i = 0; i < 65536; ++i) slot_images[0][i] = static_cast<std::uint8_t>(i % 97);  // never 127-135
    for (int i = 0; i < 768; ++i) slot_palettes[0][i] = static_cast<std::uint8_t>(i % 50);
    scene_tunnel_panels_init_a();
  }
  // How many retraces showed DAC entry `entry` white.
  int white_retraces(int entry) const {
    int n = 0;
    for (const auto& d : dacs)
      n += d[static_cast<std::size_t>(3 * entry)] == 63 && d[static_cast<std::size_t>(3 * entry + 1)] == 63 &&
           d[static_cast<std::size_t>(3 * entry + 2)] == 63;
    return n;
  }
  std::vector<std::array<std::uint8_t, 768>> dacs;
  scene_test::RetraceWatch watch{m, [this] { dacs.push_back(m.vga.dac()); }};
};

TEST(PanelScene, BeatCountsChooseThePanelsAndTheLogoStaysOnTop) {
  const struct {
    void (*draw)();
    std::uint32_t show_state_record::*count;
    std::uint32_t beats;
    int panels;  // how many of the set are drawn
    panel_set set;
  } cases[] = {
      {scene_tunnel_panels_draw3, &show_state_record::beat_count_3, 0, 0, panel_set::bands},
      {scene_tunnel_panels_draw3, &show_state_record::beat_count_3, 2, 2, panel_set::bands},
      {scene_tunnel_panels_draw6, &show_state_record::beat_count_6, 4, 4, panel_set::six_panels},
      {scene_tunnel_panels_draw8, &show_state_record::beat_count_8, 9, 8, panel_set::eight_panels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beats);
    PanelRig r;
    show_state.*c.count = c.beats;
    c.draw();
    const auto s = r.screen();
    const auto members = panel_members(c.set);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::uint8_t px = s[static_cast<std::size_t>(320 * y + x)];
        const bool logo = x >= 260 && y < kLogoHeight && logo_mask[static_cast<std::size_t>(y * kLogoWidth + x - 260)];
        int panel = 0;
        for (int k = 1; k <= c.panels; ++k) {
          const panel_rect& p = members[static_cast<std::size_t>(k - 1)];
          if (x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height) panel = k;
        }
        if (logo) {
          ASSERT_EQ(px, 127) << x << "," << y;
        } else if (panel) {
          ASSERT_EQ(px, 127 + panel) << x << "," << y;
        } else {
          ASSERT_LT(px, 97) << x << "," << y;  // the tunnel
        }
      }
  }
}

TEST(PanelScene, APanelFlashesWhiteForTwoRetracesOnlyTheFirstTimeInASection) {
  PanelRig r;
  show_state.beat_count_3 = 1;
  scene_tunnel_panels_draw3();
  EXPECT_EQ(r.white_retraces(128), 2);
  EXPECT_EQ(r.m.vga.dac()[3 * 128], 0);
  // Gone and back in the same section: no second flash, and no frame waits for the display.
  for (const std::uint32_t beats : {0u, 1u}) {
    show_state.beat_count_3 = beats;
    r.dacs.clear();
    const vpc::ns_t t = vpc::now();
    scene_tunnel_panels_draw3();
    EXPECT_EQ(r.white_retraces(128), 0);
    EXPECT_LT(vpc::now() - t, 20 * vpc::kNsPerMs);
  }
  EXPECT_EQ(r.m.vga.dac()[3 * 128], 0);
  // A new section's init arms the flashes again.
  scene_tunnel_panels_init_b();
  r.dacs.clear();
  scene_tunnel_panels_draw3();
  EXPECT_EQ(r.white_retraces(128), 2);
}

TEST(PanelScene, SeveralNewPanelsFlashInTurnTwoRetracesEach) {
  PanelRig r;
  show_state.beat_count_8 = 8;
  scene_tunnel_panels_draw8();
  // Each panel's entry is white for two retraces of its own, one panel after the other.
  std::vector<int> order;
  for (const auto& d : r.dacs)
    for (int k = 1; k <= 8; ++k)
      if (d[static_cast<std::size_t>(3 * (127 + k))] == 63) order.push_back(k);
  EXPECT_EQ(order, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8}));
  EXPECT_TRUE(std::all_of(std::begin(panel_first), std::end(panel_first), [](std::uint32_t f) { return f == 0; }));
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(r.m.vga.dac()[static_cast<std::size_t>(3 * (127 + k))], 0) << k;
  // The whole frame is covered but the logo.
  const auto s = r.screen();
  for (int i = 0; i < 64000; ++i) ASSERT_TRUE(s[static_cast<std::size_t>(i)] >= 127 && s[static_cast<std::size_t>(i)] <= 135) << i;
}

TEST(PanelScene, InitLoadsTheTextureMapsAndTheLowPaletteWithTheLogoRed) {
  PanelRig r;
  EXPECT_TRUE(std::equal(r.block(1).begin(), r.block(1).end(), slot_images[0]));
  EXPECT_TRUE(std::equal(tunnel_pair_a().u.begin(), tunnel_pair_a().u.end(), r.block(2).begin()));
  const auto dac = r.m.vga.dac();
  EXPECT_TRUE(std::equal(dac.begin(), dac.begin() + 381, slot_palettes[0]));
  EXPECT_EQ(dac[381], 48);
  EXPECT_EQ(dac[382], 0);
  EXPECT_EQ(dac[383], 0);
  EXPECT_TRUE(std::all_of(std::begin(panel_first), std::end(panel_first), [](std::uint32_t f) { return f == 1; }));
}

}  // namespace
