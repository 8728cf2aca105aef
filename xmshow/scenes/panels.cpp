/*
 * Fills fixed rectangles of a 320x200 DOS block with one byte each, row by row. The public
 * fill_panel and fill_column first check that the set is of the right kind, panel or column, and
 * then pass to fill. fill checks the 1-based member number against the set's table from
 * panel_members, writes each row with memset and reports the bytes as work. panel_flash only
 * drives one DAC entry and does not touch the blocks.
 */
#include "xmshow/scenes/panels.h"

#include <array>
#include <cstring>
#include <string>

#include "vpc/pc.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/show/dos_blocks.h"

namespace xmshow {

namespace {

constexpr int kFrameWidth = 320;

// Member order is top, bottom, then middle, so member 3 is the 100-line middle band.
constexpr std::array<panel_rect, 3> kBands = {{{0, 0, 320, 50}, {0, 150, 320, 50}, {0, 50, 320, 100}}};
// Two 160-wide halves of three bands each, with the members alternating between the left and right
// halves.
constexpr std::array<panel_rect, 6> kSixPanels = {{{0, 0, 160, 50},
                                                   {160, 50, 160, 100},
                                                   {0, 150, 160, 50},
                                                   {160, 0, 160, 50},
                                                   {0, 50, 160, 100},
                                                   {160, 150, 160, 50}}};
constexpr std::array<panel_rect, 8> kEightPanels = {{{0, 0, 100, 50},
                                                     {100, 0, 120, 50},
                                                     {220, 0, 100, 50},
                                                     {0, 150, 100, 50},
                                                     {160, 50, 160, 100},
                                                     {220, 150, 100, 50},
                                                     {0, 50, 160, 100},
                                                     {100, 150, 120, 50}}};
constexpr std::array<panel_rect, 3> kThreeColumns = {{{0, 0, 100, 200}, {100, 0, 120, 200}, {220, 0, 100, 200}}};
constexpr std::array<panel_rect, 6> kSixColumns = {
    {{0, 0, 55, 200}, {55, 0, 55, 200}, {110, 0, 55, 200}, {165, 0, 55, 200}, {220, 0, 55, 200}, {275, 0, 45, 200}}};
constexpr std::array<panel_rect, 8> kEightColumns = {{{0, 0, 40, 200},
                                                      {40, 0, 40, 200},
                                                      {80, 0, 40, 200},
                                                      {120, 0, 40, 200},
                                                      {160, 0, 40, 200},
                                                      {200, 0, 40, 200},
                                                      {240, 0, 40, 200},
                                                      {280, 0, 40, 200}}};

// Depends on the enum order: every column set is declared after every panel set.
bool is_column_set(panel_set set) { return set >= panel_set::three_columns; }

void fill(panel_set set, int member, std::uint16_t selector, std::uint8_t colour) {
  const auto members = panel_members(set);
  // A member outside 1 to the set's size faults, for example 0, or 4 in bands.
  if (member < 1 || member > static_cast<int>(members.size()))
    vpc::fault("fill_panel: no member " + std::to_string(member) + " in its set");
  const panel_rect& r = members[static_cast<std::size_t>(member - 1)];
  const auto block = vpc::mem(selector, 0, kPictureBytes);
  // Row `row` of the rectangle starts at byte row × 320 + x of the block.
  for (int row = r.y; row < r.y + r.height; ++row)
    std::memset(block.data() + row * kFrameWidth + r.x, colour, static_cast<std::size_t>(r.width));
  // Work is counted as the rectangle's area, for example 320 × 50 = 16000 for a band.
  vpc::work(vpc::Work::memory_byte, static_cast<std::uint64_t>(r.width * r.height));
}

}  // namespace

std::span<const panel_rect> panel_members(panel_set set) {
  switch (set) {
    case panel_set::bands: return kBands;
    case panel_set::six_panels: return kSixPanels;
    case panel_set::eight_panels: return kEightPanels;
    case panel_set::three_columns: return kThreeColumns;
    case panel_set::six_columns: return kSixColumns;
    case panel_set::eight_columns: return kEightColumns;
  }
  // Reached only by a value outside the enum; the empty span then makes fill fault for any member.
  return {};
}

void fill_panel(panel_set set, int member, std::uint16_t selector, std::int32_t colour) {
  if (is_column_set(set)) vpc::fault("fill_panel: a column set takes no colour");
  // The colour is cut to its low byte, so 0x171 fills with 0x71 = 113.
  fill(set, member, selector, static_cast<std::uint8_t>(colour));
}

void fill_column(panel_set set, int member, std::uint16_t selector) {
  if (!is_column_set(set)) vpc::fault("fill_column: a panel set needs its colour");
  fill(set, member, selector, kColumnColour);
}

void panel_flash(int colour_index) {
  const auto entry = static_cast<std::uint8_t>(colour_index);
  // The entry is not restored afterwards; it ends black whatever it held before.
  set_dac_entry(entry, 63, 63, 63);
  wait_retrace();
  wait_retrace();
  set_dac_entry(entry, 0, 0, 0);
}

}  // namespace xmshow
