// The sine wave that the wobble, water and two-objects scenes sample, and the wobble that
// displaces a mesh's vertices with it.
#pragma once
#include <array>
#include <cstdint>

namespace xmshow {

// Two turns of a sine of 512 steps per turn, 16.16: entry k = 65536 sin((k + 1) 2 pi / 512)
// truncated toward zero, with the peaks stored as 65535 and -65535. Read modulo 1024.
inline constexpr int kWaveEntries = 1024;
extern const std::array<std::int32_t, kWaveEntries> wave_sine_table;

// The table entry at index (mod 1024), shifted right arithmetically by shift.
inline std::int32_t wave_sample(std::uint32_t index, int shift) {
  return wave_sine_table[index % kWaveEntries] >> shift;
}

// Displaces the first count vertices of model_x, model_y, model_z in place (16-bit wrapping):
// a = T[(32 phase + 64 i) mod 1024] >> 13 is added to x and z, b = T[(16 phase + 32 i) mod 1024]
// >> 13 to y. A count beyond the model arrays ends the run with a render fault.
void wobble_vertices(std::uint32_t phase, std::uint32_t count);

}  // namespace xmshow
