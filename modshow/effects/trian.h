// The affine textured triangle filler of the object part: one triangle into an 8-bit frame 320
// bytes wide, the selected 256 x 256 texture mapped linearly in screen space. Every slope comes
// from a division table (`DIVS` for the edges, `RDIVS` for the texel steps along a row), so
// nothing is divided while drawing. Rows are filled from the top vertex down, each span from the
// short edge toward the long edge.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace modshow {

// The triangle to draw, set by the caller before each `trian` call: screen columns X, rows Y
// (only the low 16 bits are read, as a signed value) and texture columns TX and rows TY.
extern std::int32_t X1, Y1, X2, Y2, X3, Y3;
extern std::int32_t TX1, TX2, TX3, TY1, TY2, TY3;

// Row 0, column 0 of the target frame. The frame holds 65 hidden rows above its 200 visible
// ones and 65 below (rows -65..264), so triangles that leave the screen vertically still land
// in it.
constexpr int kFrameWidth = 320;
constexpr int kFrameMarginRows = 65;
constexpr int kFrameRows = 200 + 2 * kFrameMarginRows;
extern std::uint8_t* VIDEOSTART;

// The texture's selector, made over the light table, and the texture that `trian` reads: the
// caller selects it (`texture` = the 65536 bytes behind `TEXTURESEL`) for as long as it draws.
constexpr std::uint32_t kTextureBytes = 256 * 256;
extern std::uint16_t TEXTURESEL;
extern std::span<const std::uint8_t> texture;

// `DIVS` entry (d, h), d = -256..255 a difference over h = 0..63 rows: the 16.16 per-row step
// trunc((d x 65536 + 32767) / max(h, 1)), at index d x 64 + h of the centred table.
// `RDIVS` entry (q, n), q = -256..255 a texture difference across a span of width n = 0..63:
// q / n in 16.16 (q itself for n = 0), stored with its halves exchanged (integer part low).
constexpr int kDivEntries = 32768;
constexpr int kDivCentre = kDivEntries / 2;
extern const std::array<std::int32_t, kDivEntries>& DIVS;
extern const std::array<std::uint32_t, kDivEntries>& RDIVS;
inline std::int32_t divs(int d, int h) { return DIVS[static_cast<std::size_t>(d * 64 + h + kDivCentre)]; }
inline std::uint32_t rdivs(int q, int n) {
  return RDIVS[static_cast<std::size_t>(q * 64 + n + kDivCentre)];
}

// Addresses of rows -400..599 (entry i for row i - 400), the rows outside -65..264 clamped to
// those two; `inittaby` makes them from `VIDEOSTART`.
constexpr int kTabyEntries = 1000;
constexpr int kTabyBias = 400;
extern std::array<std::uint8_t*, kTabyEntries> taby;
void inittaby();

// Draws the triangle of X1..TY3. A triangle with a row outside -63..263, a column outside
// 0..319, a texture coordinate outside 0..255, an edge taller than 63 rows, an edge whose
// column difference (from its upper to its lower vertex) lies outside -256..255, a span wider
// than 63 columns, or all three vertices on one row draws nothing; every other one writes only
// rows -63..263 of the frame.
void trian();

// What the filler drew since the counts were last cleared: the caller charges it as CPU work.
struct trianwork_t {
  std::uint64_t pixels = 0;
  std::uint64_t spans = 0;
};
extern trianwork_t trianwork;

}  // namespace modshow
