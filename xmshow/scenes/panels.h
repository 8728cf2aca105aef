// The fill_panel family: fixed rectangles of a 320x200 DOS block, each filled row by row with
// one byte, in six sets that each tile the whole frame. The three panel sets take their colour
// as an argument (only its low byte counts); the three column sets are full height in colour
// 113. panel_flash whitens one DAC entry for two retraces and then leaves it black.
#pragma once
#include <cstdint>
#include <span>

namespace xmshow {

enum class panel_set : std::uint8_t {
  bands,          // 3 horizontal bands
  six_panels,
  eight_panels,
  three_columns,  // 0 / 100 / 220, widths 100 / 120 / 100
  six_columns,    // 55 wide, the last 45
  eight_columns,  // 40 wide
};

struct panel_rect {
  int x, y, width, height;
};

inline constexpr std::uint8_t kColumnColour = 113;

// The members of a set in member order (member k is element k - 1).
std::span<const panel_rect> panel_members(panel_set set);

// Fills member `member` (1-based) of a panel set into the block with the low byte of colour.
void fill_panel(panel_set set, int member, std::uint16_t selector, std::int32_t colour);
// Fills member `member` (1-based) of a column set into the block with colour 113.
void fill_column(panel_set set, int member, std::uint16_t selector);

// DAC entry n := white; two vertical retraces; DAC entry n := black.
void panel_flash(int colour_index);

}  // namespace xmshow
