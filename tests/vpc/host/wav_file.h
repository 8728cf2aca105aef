// The header of a WAV file the programs write (16-bit stereo PCM at 48 kHz), read back by the
// tests: its fields, and the checks of a file's header against its bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vpc::host::testing {

// The fields of a WAV file's header that change with its length.
struct WavHeader {
  bool valid = false;  // RIFF/WAVE, 16-bit stereo PCM at 48 kHz, a data chunk after the format
  std::uint32_t riff = 0, data = 0;
};

inline std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

inline WavHeader header_of(const std::string& bytes) {
  WavHeader h;
  if (bytes.size() < 44) return h;
  h.valid = bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 8, "WAVEfmt ") == 0 && le32(bytes, 16) == 16 &&
            le32(bytes, 20) == 0x00020001 && le32(bytes, 24) == 48000 && le32(bytes, 28) == 48000 * 4 &&
            le32(bytes, 32) == 0x00100004 && bytes.compare(36, 4, "data") == 0;
  h.riff = le32(bytes, 4);
  h.data = le32(bytes, 40);
  return h;
}

// A WAV file whose header states exactly the bytes it holds.
inline void expect_exact_wav(const std::string& bytes) {
  const WavHeader h = header_of(bytes);
  ASSERT_TRUE(h.valid);
  EXPECT_EQ(h.data % 4, 0u);
  EXPECT_EQ(h.riff, 36 + std::uint64_t{h.data});
  EXPECT_EQ(bytes.size(), 44 + std::uint64_t{h.data});
}

}  // namespace vpc::host::testing
