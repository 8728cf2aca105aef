/*
 * Runs the section where a spinning sprite card flies over tunnel pair A. The card mesh and the 16
 * sprite records are built once from the art and kept. Init loads textures, palettes and state.
 * Each update grows and drifts the card and, once per half pattern, moves it to the next sprite
 * frame and quadrant. Each draw rebuilds block 4's texture from slot 2 plus the sprite, renders
 * the card, and lays it over the tunnel at the quadrant's window. The spin uses
 * tunnel_object.angle, continuing from the object scene.
 */
#include "xmshow/scenes/tunnel_sprite.h"

#include <memory>

#include "assets/sprite_card_art.h"
#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/overlay.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/tunnel.h"
#include "xmshow/scenes/tunnel_object.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

namespace card_art = art::sprite_card;
// Ties the art's sizes to the header's constants, so a mismatch fails at compile time.
static_assert(card_art::kVertices == kCardVertices && card_art::kFaces == kCardFaces);
static_assert(card_art::kRecordBytes == kSpriteRecordBytes && card_art::kFrames == kSpriteFrames);

// Every card face uses texture slot 4, where block 4 holds the rebuilt sprite texture.
constexpr std::uint16_t kCardSlot = 4;
constexpr int kLogoColour = 127;
constexpr std::int32_t kTunnelStep = 2;
// Scale is 833 times card_ticks below 72 ticks, at most 59143, and 61000 after 72. At exactly 72
// it is left unchanged. Because 59143 is below 60000, drift starts only at full scale.
constexpr std::int32_t kStartScale = 5000;
constexpr std::int32_t kGrowthPerTick = 833;
constexpr std::uint32_t kGrowthTicks = 72;
constexpr std::int32_t kFullScale = 61000;
constexpr std::int32_t kDriftScale = 60000;
constexpr std::int32_t kAngleStep = 12;

constexpr std::uint32_t kFirstSpriteRow = 22;
// Source rows 22-129 double to texture rows 40-255: the last row, 107, lands at 254 and 255.
constexpr std::uint32_t kSpriteRowsDrawn = 108;  // source rows 22-129
constexpr std::uint32_t kFirstTextureRow = 40;
constexpr std::uint8_t kTransparent = 253;

// window_offset places the render buffer in block 0, and centre_dx and centre_dy shift the
// projection centre for that corner.
struct quadrant {
  std::int32_t step_x, step_y;  // per update; the drift has the same signs, times the ticks
  std::uint32_t window_offset;
  std::int32_t centre_dx, centre_dy;
};
// Lower right, lower left, upper left, upper right.
constexpr quadrant kQuadrants[4] = {
    {+1, +1, 0, 0, 0}, {-1, +1, 160, 160, 0}, {-1, -1, 42160, 160, 100}, {+1, -1, 42000, 0, 100}};

// Splits the art's vertices into separate coordinate and texture arrays, as the transform and
// rasteriser take them.
std::unique_ptr<card_mesh> build_card() {
  auto mesh = std::make_unique<card_mesh>();
  const auto vertices = card_art::card_vertices();
  for (int i = 0; i < kCardVertices; ++i) {
    const auto& v = vertices[static_cast<std::size_t>(i)];
    const auto e = static_cast<std::size_t>(i);
    mesh->x[e] = v.x, mesh->y[e] = v.y, mesh->z[e] = v.z, mesh->u[e] = v.u, mesh->v[e] = v.v;
  }
  const auto faces = card_art::card_faces();
  for (int f = 0; f < kCardFaces; ++f) {
    const auto& c = faces[static_cast<std::size_t>(f)];
    mesh->faces[static_cast<std::size_t>(f)] = {c.a, c.b, c.c, kCardSlot};
  }
  return mesh;
}

using sprite_records = std::array<std::array<std::uint8_t, kSpriteRecordBytes>, kSpriteFrames>;

std::unique_ptr<sprite_records> build_sprites() {
  auto records = std::make_unique<sprite_records>();
  for (int k = 0; k < kSpriteFrames; ++k) card_art::paint_frame(k, (*records)[static_cast<std::size_t>(k)]);
  return records;
}

const sprite_records& sprites() {
  static const std::unique_ptr<sprite_records> records = build_sprites();
  return *records;
}

}  // namespace

tunnel_sprite_vars tunnel_sprite{};

const card_mesh& tunnel_card() {
  static const std::unique_ptr<card_mesh> mesh = build_card();
  return *mesh;
}

std::span<const std::uint8_t, kSpriteRecordBytes> sprite_record(int k) {
  // The mask keeps any k within the 16 records; for example, 17 gives record 1.
  return sprites()[static_cast<std::size_t>(k & (kSpriteFrames - 1))];
}

void reset_tunnel_sprite() { tunnel_sprite = {}; }

void draw_sprite_frame(std::uint32_t k) {
  // Skips the first 22 rows of 128 bytes.
  const std::uint8_t* src = sprite_record(static_cast<int>(k)).data() + kFirstSpriteRow * 128;
  std::uint8_t* texture = vpc::mem(block_selectors[4], 0, kBlockBytes).data();
  // Each source row doubled across first, then blended into the two texture rows: every byte
  // is written back, as it was where the sprite is transparent, so the loops have no branch.
  std::uint8_t doubled[256];
  for (std::uint32_t row = 0; row < kSpriteRowsDrawn; ++row, src += 128) {
    for (int c = 0; c < 128; ++c) doubled[2 * c] = doubled[2 * c + 1] = src[c];
    // Source row r goes to texture rows 40 + 2r and 41 + 2r.
    std::uint8_t* top = texture + (kFirstTextureRow + 2 * row) * 256;
    for (std::uint8_t* line : {top, top + 256})
      for (int d = 0; d < 256; ++d) line[d] = doubled[d] == kTransparent ? line[d] : doubled[d];
  }
  vpc::work(vpc::Work::memory_byte, kSpriteRowsDrawn * 128 * 4);
}

void scene_tunnel_sprite_init() {
  copy_to_block(slot_images[0], block_selectors[1]);
  load_tunnel_maps(tunnel_pair_a());
  set_texture_table();
  set_dac_range(slot_palettes[2], 128, 192);
  // Only record 0's trailing 192 palette bytes are loaded, into colours 192-255; every sprite
  // frame is drawn with them.
  set_dac_range(sprite_record(0).data() + kSpriteRecordBytes - 192, 192, 192);
  set_dac_range(slot_palettes[0], 0, 384);
  tunnel_sprite = {};
  tunnel_sprite.scale = kStartScale;
  // Only the second half is armed, so the first frame change comes at row 33 or later.
  tunnel_sprite.second_half_armed = 1;
  show_state.frame_tick = 0;
  set_logo_colour(kLogoColour);
}

void scene_tunnel_sprite_draw() {
  const card_mesh& card = tunnel_card();
  const tunnel_sprite_vars& s = tunnel_sprite;
  const std::int32_t angle = static_cast<std::int32_t>(tunnel_object.angle);
  // Reloading slot 2 each frame wipes the previous sprite, so transparent bytes show slot 2's
  // texture.
  copy_to_block(slot_images[2], block_selectors[4]);
  draw_sprite_frame(s.sprite_frame);
  tunnel_step(kTunnelStep, kTunnelStep);
  load_transform_input(card.x, card.y, card.z, card.x, card.y, card.z, kCardVertices);
  rotate_object(angle, angle, angle, s.scale, kCardVertices);
  add_to_array(rotated_y, s.offset_y, kCardVertices);
  add_to_array(rotated_x, s.offset_x, kCardVertices);
  project_points_at(rotated_x, rotated_y, rotated_z, screen_x, screen_y, kCardVertices, s.centre_dx, s.centre_dy);
  build_face_list(rotated_z, card.faces, face_list_buffer, screen_x, screen_y, kCardFaces, kCardVertices);
  draw_face_list(screen_x, screen_y, card.u, card.v, card.faces, face_list_buffer, kCardFaces);
  stamp_mask(static_cast<std::int32_t>(s.window_offset), kLogoColour);
  overlay_renderbuf(s.window_offset);
  show_block(block_selectors[0]);
}

void scene_tunnel_sprite_update() {
  tunnel_sprite_vars& s = tunnel_sprite;
  const std::uint32_t t = read_word(show_state.frame_tick);
  const std::uint32_t d = t - s.last_tick;
  const std::uint32_t row = read_word(show_state.music_row);
  s.card_ticks += d;
  std::uint32_t& angle = tunnel_object.angle;
  // The angle steps 12 per update, not per tick; 348 + 12 gives 0.
  angle += kAngleStep;
  if (angle >= 360) angle = 0;
  // The quadrant comes from the frame before any change made later in this update.
  const quadrant& q = kQuadrants[s.sprite_frame % 4];
  s.window_offset = q.window_offset;
  s.centre_dx = q.centre_dx;
  s.centre_dy = q.centre_dy;
  if (s.card_ticks < kGrowthTicks) s.scale = kGrowthPerTick * static_cast<std::int32_t>(s.card_ticks);
  if (s.card_ticks > kGrowthTicks) s.scale = kFullScale;
  // The card moves one unit per update; at full scale it also moves d units per update.
  s.offset_x += q.step_x;
  s.offset_y += q.step_y;
  if (s.scale >= kDriftScale) {
    s.offset_x += q.step_x * static_cast<std::int32_t>(d);
    s.offset_y += q.step_y * static_cast<std::int32_t>(d);
  }
  // Row 0 and row 32 fall in neither half; second_half includes every row above 32.
  const bool first_half = row > 0 && row < 32, second_half = row > 32;
  // The change restarts the card small at the centre. Toggling both flags keeps exactly one half
  // armed, so the frame advances once per half pattern.
  if ((first_half && s.first_half_armed != 0) || (second_half && s.second_half_armed != 0)) {
    s.sprite_frame = (s.sprite_frame + 1) % kSpriteFrames;
    s.scale = kStartScale;
    s.offset_x = 0;
    s.offset_y = 0;
    s.card_ticks = 0;
    s.first_half_armed ^= 1;
    s.second_half_armed ^= 1;
  }
  s.last_tick = t;
}

}  // namespace xmshow
