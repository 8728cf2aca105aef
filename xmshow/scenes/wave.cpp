/*
 * Builds the 1024-entry sine table during static initialisation, before any scene samples it.
 * wobble_vertices reads the table to displace the model arrays in place.
 */
#include "xmshow/scenes/wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vpc/pc.h"
#include "xmshow/render/render.h"

namespace xmshow {

namespace {

std::array<std::int32_t, kWaveEntries> make_wave_table() {
  std::array<std::int32_t, kWaveEntries> t{};
  for (int k = 0; k < kWaveEntries; ++k) {
    // The k + 1 puts the peak at entry 127: sin(π/2) × 65536 = 65536.
    const double s = std::sin((k + 1) * 2.0 * std::numbers::pi / 512.0);
    const auto v = static_cast<std::int32_t>(std::trunc(65536.0 * s));  // toward zero
    // The clamp brings that peak value of 65536 back to 65535.
    t[k] = std::clamp(v, -65535, 65535);
  }
  return t;
}

// The add is done in 16-bit unsigned arithmetic, so it wraps instead of overflowing: 32767 + 1
// gives -32768.
std::int16_t add16(std::int16_t v, std::int32_t d) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v) + static_cast<std::uint16_t>(d));
}

}  // namespace

const std::array<std::int32_t, kWaveEntries> wave_sine_table = make_wave_table();

void wobble_vertices(std::uint32_t phase, std::uint32_t count) {
  require(count <= static_cast<std::uint32_t>(kMaxVertices), "wobble_vertices",
          "vertex count beyond the model arrays");
  for (std::uint32_t i = 0; i < count; ++i) {
    // The shift of 13 keeps a and b within -8 to 7. The y term moves half as fast in both phase
    // and index.
    const std::int32_t a = wave_sample(32 * phase + 64 * i, 13);
    const std::int32_t b = wave_sample(16 * phase + 32 * i, 13);
    model_x[i] = add16(model_x[i], a);
    model_y[i] = add16(model_y[i], b);
    model_z[i] = add16(model_z[i], a);
  }
  vpc::work(vpc::Work::vertex_wobbled, count);
}

}  // namespace xmshow
