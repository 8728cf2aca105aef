#include "xmshow/scenes/bump.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assets/bump_art.h"
#include "vpc/pc.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

constexpr int kWidth = 320;
// One light's value at a pixel: the light's square of side 255, peaked where the slope faces
// it. Every step fits in 16 bits (slopes and distances are within +-1023, the product at most
// 128 x 128), so the row loop below runs on 16-bit lanes.
inline std::int16_t light_value(std::int16_t g, std::int16_t d_x, std::int16_t h, std::int16_t d_y) {
  const auto t = static_cast<std::int16_t>(g - d_x), u = static_cast<std::int16_t>(h - d_y);
  const auto a = static_cast<std::int16_t>(std::max<std::int16_t>(static_cast<std::int16_t>(128 - std::max<std::int16_t>(t, static_cast<std::int16_t>(-t))), 0));
  const auto b = static_cast<std::int16_t>(std::max<std::int16_t>(static_cast<std::int16_t>(128 - std::max<std::int16_t>(u, static_cast<std::int16_t>(-u))), 0));
  // The product is at most 128 x 128: taken as 16 bits before the shift, it stays one lane.
  return static_cast<std::int16_t>(static_cast<std::int16_t>(a * b) >> 6);
}

template <std::size_t N>
std::array<light_point, N> path(const std::array<art::bump::point, N>& points) {
  std::array<light_point, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = {points[i].x, points[i].y};
  return out;
}

}  // namespace

const std::array<light_point, kPath1Points> light_path_1 = path(art::bump::path_1());
const std::array<light_point, kPath2Points> light_path_2 = path(art::bump::path_2());
const std::array<light_point, kPath3Points> light_path_3 = path(art::bump::path_3());
const std::array<std::uint16_t, kCurveEntries> brightness_curve = art::bump::brightness_curve();

bump_state_record bump_state{};
std::array<std::uint8_t, 64000> bump_frame_buffer{};

void reset_bump() {
  bump_state = {};
  bump_frame_buffer.fill(0);
}

void init_bump() {
  set_mode13();
  set_dac_range(slot_palettes[0], 0, kPaletteBytes);
  bump_state.light_1 = light_path_1[0];
  bump_state.light_2 = light_path_2[0];
  bump_state.index_1 = 0;
  bump_state.index_2 = 0;
}

void light_bump_frame() {
  // The curve's colours as bytes, so the lookup touches one small table.
  static const std::array<std::uint8_t, kCurveEntries> colours = [] {
    std::array<std::uint8_t, kCurveEntries> c{};
    for (std::size_t s = 0; s < c.size(); ++s) c[s] = static_cast<std::uint8_t>(brightness_curve[s]);
    return c;
  }();
  const std::uint8_t* h = slot_images[0];
  // Light positions far outside the picture light nothing; clamping them keeps the distances
  // inside 16 bits.
  auto near = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -512, 832)); };
  const std::int16_t l1x = near(bump_state.light_1.x), l1y = near(bump_state.light_1.y);
  const std::int16_t l2x = near(bump_state.light_2.x), l2y = near(bump_state.light_2.y);
  constexpr int kFirst = 2, kLast = 317;
  // The row loop covers x = 1..320, a whole number of vector lanes; x = 1 and 318-320 are
  // computed (their reads stay inside the picture: rows 1-198 have a row after them) but not
  // stored.
  std::array<std::int16_t, kWidth> sums;
  for (int y = 1; y <= 198; ++y) {
    const std::uint8_t* row = h + y * kWidth;
    const auto d1y = static_cast<std::int16_t>(y - l1y), d2y = static_cast<std::int16_t>(y - l2y);
    // The two lights' values for the whole row first (no table, no branch), then the colours.
    for (int i = 0; i < kWidth; ++i) {
      const int x = i + 1;
      const auto gx = static_cast<std::int16_t>(row[x - 1] - row[x + 1]);
      const auto gy = static_cast<std::int16_t>(row[x - kWidth] - row[x + kWidth]);
      const auto dx = static_cast<std::int16_t>(x - 1);
      sums[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
          light_value(gx, static_cast<std::int16_t>(dx - l1x), gy, d1y) +
          light_value(gx, static_cast<std::int16_t>(dx - l2x), gy, d2y));
    }
    std::uint8_t* out = bump_frame_buffer.data() + (y - 1) * kWidth;
    // Four colours a store: 316 pixels are 79 groups of four.
    static_assert((kLast - kFirst + 1) % 4 == 0);
    for (int x = kFirst; x <= kLast; x += 4) {
      const auto* s = &sums[static_cast<std::size_t>(x - 1)];
      const std::uint32_t four = std::uint32_t{colours[static_cast<std::size_t>(s[0])]} |
                                 std::uint32_t{colours[static_cast<std::size_t>(s[1])]} << 8 |
                                 std::uint32_t{colours[static_cast<std::size_t>(s[2])]} << 16 |
                                 std::uint32_t{colours[static_cast<std::size_t>(s[3])]} << 24;
      std::memcpy(out + x - 1, &four, 4);
    }
  }
  std::fill(bump_frame_buffer.begin() + 198 * kWidth, bump_frame_buffer.end(), 0);
  vpc::work(vpc::Work::bump_pixel, 198 * (kLast - kFirst + 1));
  vpc::work(vpc::Work::memory_byte, 2 * kWidth);
}

namespace {

void show_bump_frame() {
  vpc::vga_write_block(0, bump_frame_buffer.data(), 64000);
  vpc::frame_presented();
}

}  // namespace

void bump_frame() {
  light_bump_frame();
  show_bump_frame();
  bump_state.index_1 = bump_state.index_1 + 1 < kPath1Points ? bump_state.index_1 + 1 : 0;
  bump_state.index_2 = bump_state.index_2 + 1 < kPath2Points ? bump_state.index_2 + 1 : 0;
  bump_state.light_1 = light_path_1[bump_state.index_1];
  bump_state.light_2 = light_path_2[bump_state.index_2];
}

void bump_frame_jump() {
  light_bump_frame();
  show_bump_frame();
  constexpr std::uint32_t kLast = kPath3Points - 1;  // 74
  std::uint32_t& index = bump_state.index_1;
  if ((read_word(show_state.light_jump) & 0xFFFF) == 1) index = index < kLast ? index + 30 : 0;
  show_state.light_jump = 0;
  index = index < kLast ? index + 1 : 0;  // so index stays within path 3's 0..74
  bump_state.light_1 = bump_state.light_2 = light_path_3[index];
}

}  // namespace xmshow
