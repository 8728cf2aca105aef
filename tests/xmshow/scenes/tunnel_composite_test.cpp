// The two tunnel composites: the overlay of the render buffer, the object scene's columns and
// motion, the sprite scene's frame steps, scale, card and sprite frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/xmshow/scenes/scene_rig.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/overlay.h"
#include "xmshow/scenes/tunnel_object.h"
#include "xmshow/scenes/tunnel_sprite.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;

// For each window offset, frame 0 is filled with 9 and the render buffer with a pattern, then
// every pixel must hold the buffer byte at offset + 420·y + x, or keep its 9 where that byte is
// zero or lies past the buffer. With offset 160, pixel x = 260 of row 0 reads buffer byte 420, the
// first byte of the buffer's second row.
TEST(Overlay, ZeroIsTransparentTheWindowRunsOnAndPastTheEndCountsAsZero) {
  // 160 and 42160 run past column 419 into the next row; 42160 ends 59 bytes past the buffer.
  for (const std::uint32_t offset : {std::uint32_t{kWindowOffset}, 0u, 160u, 42000u, 42160u}) {
    scene_test::Rig r;
    const auto frame = r.block(0);
    std::fill(frame.begin(), frame.begin() + 64000, std::uint8_t{9});
    // 1 + i % 251 runs from 1 to 251 and is never zero, so the only transparent bytes are those at
    // multiples of 7, spread over every row and column.
    for (int i = 0; i < kRenderBytes; ++i) render_buffer[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 1 + i % 251);
    // A copy taken before the overlay, because the overlay is expected to zero the render buffer,
    // as the last check of each offset confirms.
    const std::vector<std::uint8_t> before(std::begin(render_buffer), std::end(render_buffer));
    overlay_renderbuf(offset);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::size_t pos = offset + 420u * static_cast<std::size_t>(y) + static_cast<std::size_t>(x);
        // A position at or past before.size() counts as transparent, so the pixel keeps the 9 the
        // frame was filled with.
        const int want = pos < before.size() && before[pos] != 0 ? before[pos] : 9;
        ASSERT_EQ(frame[static_cast<std::size_t>(320 * y + x)], want) << offset << ": " << x << "," << y;
      }
    EXPECT_TRUE(std::all_of(std::begin(render_buffer), std::end(render_buffer), [](std::uint8_t b) { return b == 0; }));
  }
}

// The columns block 0 shows, as the x ranges covered in colour 113.
std::vector<bool> columns_drawn(scene_test::Rig& r) {
  // Only rows 0 and 199 are read. A column counts as drawn when both hold 113, and a mismatch
  // fails the test as a column that does not fill the whole height.
  std::vector<bool> x113(320);
  for (int x = 0; x < 320; ++x) {
    const bool top = r.block(0)[static_cast<std::size_t>(x)] == 113;
    const bool bottom = r.block(0)[static_cast<std::size_t>(199 * 320 + x)] == 113;
    EXPECT_EQ(top, bottom) << x;  // full height
    x113[static_cast<std::size_t>(x)] = top;
  }
  return x113;
}

// Each case sets all three beat counts, so reading the wrong count would change the columns. At 61
// only beat_count_3 matters, at 62 beat_count_6 and at 63 beat_count_8, whose columns fill from
// the right edge (1 beat covers 280-320, 3 beats 200-320). A count above the set's size, such as 9
// at position 62, covers the full width, and position 65 draws nothing even at 3 beats.
TEST(TunnelObjectColumns, ThePositionsSetAndItsBeatCountChooseTheColumns) {
  const struct {
    std::uint32_t position, b3, b6, b8;
    std::vector<std::pair<int, int>> covered;  // [from, to) in x
  } cases[] = {
      {61, 0, 5, 5, {}},
      {61, 1, 0, 0, {{0, 100}}},
      {61, 2, 0, 0, {{0, 100}, {220, 320}}},
      {61, 3, 0, 0, {{0, 320}}},
      {62, 0, 9, 0, {{0, 320}}},
      {62, 0, 2, 0, {{0, 110}}},
      {63, 0, 0, 1, {{280, 320}}},
      {63, 0, 0, 3, {{200, 320}}},
      {64, 1, 3, 3, {{0, 100}}},
      {65, 3, 9, 9, {}},
  };
  for (const auto& c : cases) {
    scene_test::Rig r;
    show_state.beat_count_3 = c.b3, show_state.beat_count_6 = c.b6, show_state.beat_count_8 = c.b8;
    draw_beat_columns(c.position);
    const auto drawn = columns_drawn(r);
    for (int x = 0; x < 320; ++x) {
      bool want = false;
      for (const auto& [from, to] : c.covered) want |= x >= from && x < to;
      ASSERT_EQ(drawn[static_cast<std::size_t>(x)], want) << "position " << c.position << " x " << x;
    }
  }
}

// The first half pattern (rows 1-31) moves z up from -2500 and the second (33-62) moves it down,
// by more for more ticks. On rows 0, 32 and 63, z stays where it was and the wobble counters read
// zero. Every case turns the angle by the tick count, starting from 100.
TEST(TunnelObjectUpdate, SwingsInEachHalfPatternRestsOnRows0_32_63AndKeepsTurning) {
  const struct {
    std::uint32_t row, ticks;
    std::int32_t z;
    std::uint32_t wobble_ticks, phase;
  } cases[] = {
      {10, 3, -2500 + 42, 3, 1}, {31, 7, -2500 + 98, 7, 2}, {40, 3, -2500 - 45, 3, 1}, {62, 6, -2500 - 90, 6, 2},
      {0, 4, -2500, 0, 0},       {32, 4, -2500, 0, 0},      {63, 4, -2500, 0, 0},
  };
  for (const auto& c : cases) {
    scene_test::Rig r;
    tunnel_object.z_offset = -2500;
    // The spin count and the angle both start at 100, so the expected angle is 100 plus the ticks
    // of the update.
    tunnel_object.spin_ticks = tunnel_object.angle = 100;
    show_state.music_row = c.row;
    show_state.frame_tick = c.ticks;
    scene_tunnel_object_update();
    EXPECT_EQ(tunnel_object.z_offset, c.z) << "row " << c.row;
    EXPECT_EQ(tunnel_object.wobble_ticks, c.wobble_ticks) << "row " << c.row;
    EXPECT_EQ(tunnel_object.wobble_phase, c.phase) << "row " << c.row;
    EXPECT_EQ(tunnel_object.angle, 100 + c.ticks) << "row " << c.row;
    EXPECT_EQ(tunnel_object.last_tick, c.ticks);
  }
  // The spin wraps to 0, not to the remainder.
  scene_test::Rig r;
  tunnel_object.spin_ticks = 358;
  show_state.frame_tick = 3;
  scene_tunnel_object_update();
  EXPECT_EQ(tunnel_object.spin_ticks, 0u);
  EXPECT_EQ(tunnel_object.angle, 0u);
}

// One sprite-scene update at the given row after `ticks` more frame ticks.
void sprite_update(std::uint32_t row, std::uint32_t ticks = 1) {
  show_state.music_row = row;
  // frame_tick is advanced, not set, so each update sees `ticks` ticks since the one before, and
  // the ticks add up across calls that share a Rig.
  show_state.frame_tick += ticks;
  scene_tunnel_sprite_update();
}

// With second_half_armed set, the first step waits for a row of 33 or more. After that, each step
// needs the row to have crossed into the other half: rows 0 and 32 never step, and the runs 40 to
// 63 and 1 to 31 step only once. A jump from 34 straight to 5 still steps.
TEST(TunnelSpriteUpdate, StepsOnceAtTheStartOfEachHalfPatternFromRow33On) {
  scene_test::Rig r;
  tunnel_sprite.scale = 5000;
  tunnel_sprite.second_half_armed = 1;
  const struct {
    std::uint32_t row, frame;
  } steps[] = {{0, 0},  {1, 0},  {20, 0}, {31, 0}, {32, 0}, {33, 1}, {40, 1}, {63, 1}, {0, 1},
               {1, 2},  {2, 2},  {31, 2}, {32, 2}, {33, 3}, {34, 3}, {5, 4},  {33, 5}};
  for (const auto& s : steps) {
    sprite_update(s.row);
    ASSERT_EQ(tunnel_sprite.sprite_frame, s.frame) << "row " << s.row;
  }
  // After a step the card starts again small at the centre.
  EXPECT_EQ(tunnel_sprite.scale, 5000);
  EXPECT_EQ(tunnel_sprite.card_ticks, 0u);
  EXPECT_EQ(tunnel_sprite.offset_x, 0);
  // Frame 15 steps to frame 0, quadrant 0.
  tunnel_sprite.sprite_frame = 15;
  // The last row was 33, so row 1 is a step, and frame 15 goes on to frame 0. The update at row 2
  // that follows does not step, and it sets the window for frame 0's quadrant.
  sprite_update(1);
  EXPECT_EQ(tunnel_sprite.sprite_frame, 0u);
  sprite_update(2);
  EXPECT_EQ(tunnel_sprite.window_offset, 0u);
}

// The frame's quadrant sets the signs of the drift and picks the window: 0, 160, 42160 or 42000,
// that is 100 rows × 420 + 160 columns for frame 2. While card_ticks is at most 71, the scale is
// 833 times the new count (833 × 71 = 59143). At exactly 72 it is left as it was, and past 72 it
// is 61000. The offsets move by 1 each update, plus d once the card is past 72 ticks: 1 + 5 = 6 in
// the last case.
TEST(TunnelSpriteUpdate, GrowsFor71TicksThenJumpsToFullSizeAndDrifts) {
  const struct {
    std::uint32_t frame;  // its quadrant sets the signs
    std::uint32_t card_ticks, d;
    std::int32_t scale;
    std::int32_t dx, dy;
    std::uint32_t window;
    std::int32_t centre_dx, centre_dy;
  } cases[] = {
      {0, 70, 1, 833 * 71, 1, 1, 0, 0, 0},        // growing: one unit per update
      {1, 71, 1, 777, -1, 1, 160, 160, 0},        // exactly 72: scale unchanged
      {2, 72, 1, 61000, -2, -2, 42160, 160, 100}, // 73: full size, drifting by d as well
      {3, 80, 5, 61000, 6, -6, 42000, 0, 100},
  };
  for (const auto& c : cases) {
    scene_test::Rig r;
    tunnel_sprite.sprite_frame = c.frame;
    tunnel_sprite.card_ticks = c.card_ticks;
    tunnel_sprite.scale = 777;
    sprite_update(0, c.d);  // row 0 never steps
    EXPECT_EQ(tunnel_sprite.card_ticks, c.card_ticks + c.d);
    EXPECT_EQ(tunnel_sprite.scale, c.scale) << c.card_ticks;
    EXPECT_EQ(tunnel_sprite.offset_x, c.dx) << c.card_ticks;
    EXPECT_EQ(tunnel_sprite.offset_y, c.dy) << c.card_ticks;
    EXPECT_EQ(tunnel_sprite.window_offset, c.window);
    EXPECT_EQ(tunnel_sprite.centre_dx, c.centre_dx);
    EXPECT_EQ(tunnel_sprite.centre_dy, c.centre_dy);
  }
}

TEST(TunnelSpriteUpdate, TheAngleGoesOn12AnUpdateFromWhereTheObjectSceneLeftIt) {
  scene_test::Rig r;
  tunnel_object.angle = 340;
  sprite_update(0);
  // 340 + 12 gives 352; the next update's 352 + 12 = 364 passes 360 and lands on 0, not on 4.
  EXPECT_EQ(tunnel_object.angle, 352u);
  sprite_update(0);
  EXPECT_EQ(tunnel_object.angle, 0u);
}

// Texture rows 0-39 keep the fill. Texture row ty at or below 40 reads sprite row 22 + (ty - 40) /
// 2 at column tx / 2, so rows 40 and 41 both show sprite row 22, and each sprite pixel covers a
// 2×2 block. Colour 253 is transparent.
TEST(SpriteFrames, DrawnDoubledWithTransparencyIntoTheCardTexture) {
  scene_test::Rig r;
  for (const std::uint32_t k : {0u, 7u}) {
    const auto texture = r.block(4);
    std::fill(texture.begin(), texture.end(), std::uint8_t{7});
    draw_sprite_frame(k);
    const auto record = sprite_record(static_cast<int>(k));
    int opaque = 0;
    for (int ty = 0; ty < 256; ++ty)
      for (int tx = 0; tx < 256; ++tx) {
        int want = 7;
        if (ty >= 40) {
          const std::uint8_t p = record[static_cast<std::size_t>((22 + (ty - 40) / 2) * 128 + tx / 2)];
          if (p != 253) want = p, ++opaque;
        }
        ASSERT_EQ(texture[static_cast<std::size_t>(256 * ty + tx)], want) << k << ": " << tx << "," << ty;
      }
    // Every opaque sprite pixel is counted four times, so this asks for more than 500 opaque
    // sprite pixels per frame.
    EXPECT_GT(opaque, 4 * 500);
  }
}

// Each record is 128×128 pixels of colours 192 or above, with 253 outside rows 22-104, then a row
// of 192s, then palette bytes of at most 63 that are the same in every frame.
TEST(SpriteFrames, ColoursRowsAndPaletteAsTheCardNeeds) {
  std::set<std::vector<std::uint8_t>> distinct;
  for (int k = 0; k < kSpriteFrames; ++k) {
    const auto rec = sprite_record(k);
    distinct.insert({rec.begin(), rec.begin() + 128 * 128});
    for (int row = 0; row < 128; ++row)
      for (int c = 0; c < 128; ++c) {
        const std::uint8_t p = rec[static_cast<std::size_t>(row * 128 + c)];
        ASSERT_GE(p, 192) << k;
        // The figure stays inside the rows the card shows (sprite rows 22-106).
        if (row < 22 || row > 104) {
          ASSERT_EQ(p, 253) << k << ": row " << row;
        }
      }
    for (int c = 0; c < 128; ++c) ASSERT_EQ(rec[static_cast<std::size_t>(128 * 128 + c)], 192);
    EXPECT_TRUE(std::equal(rec.begin() + 129 * 128, rec.end(), sprite_record(0).begin() + 129 * 128));
    EXPECT_TRUE(std::all_of(rec.begin() + 129 * 128, rec.end(), [](std::uint8_t b) { return b <= 63; }));
  }
  EXPECT_EQ(distinct.size(), 16u);  // it animates
}

// Every face uses texture slot 4 with in-range vertices. For six varied rotation triples at the
// full scale of 61000, exactly 15 faces survive build_face_list, which the test takes as one side
// of the card always being drawn.
TEST(TunnelCard, FrontOrBackAlwaysFacesTheViewer) {
  const card_mesh& card = tunnel_card();
  for (const face_record& f : card.faces) {
    EXPECT_EQ(f.slot, 4);
    EXPECT_LT(std::max({f.first, f.second, f.third}), kCardVertices);
  }
  for (int i = 0; i < kCardVertices; ++i) {
    EXPECT_TRUE(card.u[i] >= 0 && card.u[i] <= 255);
    EXPECT_TRUE(card.v[i] >= 41 && card.v[i] <= 208);
  }
  for (const int a : {0, 30, 120, 180, 250, 333}) {
    load_transform_input(card.x, card.y, card.z, card.x, card.y, card.z, kCardVertices);
    rotate_object(a, (a * 7) % 361, (a * 3) % 361, 61000, kCardVertices);
    project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, kCardVertices);
    build_face_list(rotated_z, card.faces, face_list_buffer, screen_x, screen_y, kCardFaces, kCardVertices);
    EXPECT_EQ(visible_face_count, 15) << a;
  }
}

// The sprite scene's frame on a machine: tunnel texture colours 0-99, card 128-191.
struct SpriteRig : scene_test::Rig {
  SpriteRig() {
    set_mode13();
    for (int i = 0; i < 65536; ++i) slot_images[0][i] = static_cast<std::uint8_t>(i % 100);
    std::fill_n(slot_images[2], 65536, std::uint8_t{150});
    scene_tunnel_sprite_init();
  }
};

// A pixel below 100 is tunnel, 127 is logo and 128 or above is card, and no other value may
// appear. At scale 61000 with no offset, the card covers the screen centre and more than 5000
// pixels. An offset of 4000 takes it off screen entirely, while the logo's 420 pixels show in both
// cases.
TEST(TunnelSpriteDraw, TheCardShowsAtTheCentreAndAFlownAwayCardLeavesTunnelAndLogo) {
  const struct {
    std::int32_t scale, offset_x;
    bool card;
  } cases[] = {{61000, 0, true}, {61000, 4000, false}};
  for (const auto& c : cases) {
    SpriteRig r;
    tunnel_sprite.scale = c.scale;
    tunnel_sprite.offset_x = c.offset_x;
    scene_tunnel_sprite_draw();
    const auto s = r.screen();
    int card = 0, logo = 0;
    for (int i = 0; i < 64000; ++i) {
      const std::uint8_t p = s[static_cast<std::size_t>(i)];
      card += p >= 128;
      logo += p == 127;
      ASSERT_TRUE(p < 100 || p == 127 || p >= 128) << i;
    }
    EXPECT_EQ(logo, 420);
    if (c.card) {
      EXPECT_GT(card, 5000);
      EXPECT_GE(s[100 * 320 + 160], 128);
    } else {
      EXPECT_EQ(card, 0);
    }
  }
}

}  // namespace

namespace {

// The tunnel object scene's frame on a machine: tunnel texture colours 0-99, object texture
// raised to 128-255.
struct ObjectRig : scene_test::Rig {
  ObjectRig() {
    set_mode13();
    for (int i = 0; i < 65536; ++i) slot_images[0][i] = static_cast<std::uint8_t>(i % 100);
    // 1 + i % 120 keeps object texels between 1 and 120, which the existing comment says are
    // raised to 128-255 on screen. This makes an object pixel distinct from tunnel, logo and
    // column colours.
    for (int i = 0; i < 65536; ++i) slot_images[1][i] = static_cast<std::uint8_t>(1 + i % 120);
    scene_tunnel_object_init();
  }
};

// At position 62 the six-column set follows beat_count_6. With 9 beats, every pixel but the 420 of
// the logo is column colour 113 (64000 - 420 = 63580). With 0 beats, no column shows and the
// object is visible.
TEST(TunnelObjectDraw, ObjectOverTunnelColumnsOverObjectLogoOnTop) {
  const struct {
    std::uint32_t position, b6;
    bool covered;  // the six columns cover everything but the logo
  } cases[] = {{62, 0, false}, {62, 9, true}};
  for (const auto& c : cases) {
    ObjectRig r;
    EXPECT_EQ(r.m.vga.attr(0x11), 113);  // the border in the column colour
    show_state.music_position = c.position;
    show_state.beat_count_6 = c.b6;
    scene_tunnel_object_draw();
    const auto s = r.screen();
    int object = 0, logo = 0, column = 0;
    for (int i = 0; i < 64000; ++i) {
      const std::uint8_t p = s[static_cast<std::size_t>(i)];
      object += p >= 128;
      logo += p == 127;
      column += p == 113;
    }
    EXPECT_EQ(logo, 420);
    if (c.covered) {
      EXPECT_EQ(column, 64000 - 420);
    } else {
      EXPECT_GT(object, 300);  // the torus, small at its start distance
      EXPECT_EQ(column, 0);
    }
    // The draw must leave the render buffer all zero, as overlay_renderbuf does in the Overlay
    // test.
    EXPECT_TRUE(std::all_of(std::begin(render_buffer), std::end(render_buffer), [](std::uint8_t b) { return b == 0; }));
  }
}

}  // namespace
