// A run's files read back by the tests: the header of a WAV file the programs write (16-bit
// stereo PCM at 48 kHz) checked against its bytes, and a frame directory's index against the
// PNG files in it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vpc/host/test_files.h"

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

inline const std::string kIndexHeader = "retrace\ttime_ms\twidth\theight\trefresh_hz\n";

// The PNG names frames.tsv of `dir` lists, after its header (which must be there, whole); the
// index must end with a whole line.
inline std::vector<std::string> listed_frames(const std::filesystem::path& dir) {
  const std::string index = slurp(dir / "frames.tsv");
  EXPECT_EQ(index.rfind(kIndexHeader, 0), 0u) << index;
  EXPECT_TRUE(index.empty() || index.back() == '\n') << "the index ends in the middle of a line";
  std::vector<std::string> names;
  std::istringstream in(index.size() < kIndexHeader.size() ? "" : index.substr(kIndexHeader.size()));
  for (std::string line; std::getline(in, line);) {
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06llu.png", std::stoull(line));
    names.emplace_back(name);
  }
  return names;
}

// The files of the frame directory `dir` besides its index: every one is a PNG that frames.tsv
// lists, and every listed frame is there.
inline void expect_index_lists_the_frames_on_disk(const std::filesystem::path& dir) {
  const std::vector<std::string> listed = listed_frames(dir);
  const std::set<std::string> in_index(listed.begin(), listed.end());
  std::set<std::string> on_disk;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != "frames.tsv") on_disk.insert(e.path().filename().string());
  EXPECT_EQ(in_index, on_disk);
}

}  // namespace vpc::host::testing
