// The headless host in process: the run limit stops at its exact virtual time, the WAV holds
// exactly the frames of that time, scripted keys reach the BIOS buffer and the log, a run ends
// with the status of however the program ended, and PNG frames read back as written.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/vpc/host/test_files.h"
#include "vpc/host/headless.h"
#include "vpc/host/png_writer.h"
#include "vpc/machine/machine.h"
#include "vpc/pc.h"

namespace vpc::host {
namespace {

namespace fs = std::filesystem;

using vpc::host::testing::slurp;
using vpc::host::testing::temp_dir;

// Reads four bytes from `at` as a little-endian 32-bit value, the way WAV header fields are
// stored. The top byte is widened to 32 bits before its 24-bit shift so that a byte of 0x80 or
// more can't shift into an int's sign bit.
std::uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
         static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

// Runs an idle machine under a headless host until the run limit.
int run_idle(HeadlessHost& h, Machine& m) {
  // start() must come before the first idle. The endless loop is left only when HostStop is thrown
  // out of idle, and its status is returned; any other exception propagates.
  h.start(m);
  int status = -1;
  try {
    for (;;) m.idle();
  } catch (const HostStop& s) {
    status = s.status;
  }
  return status;
}

// Each limit is checked both on the machine clock and in the WAV header fields.
TEST(Headless, WavCoversExactlyTheVirtualTimeRun) {
  const fs::path dir = temp_dir("wav");
  // Limits that do and do not fall on a slice or a frame boundary.
  for (const ns_t limit : {ns_t{1000000000}, ns_t{1234567891}, ns_t{20833}, ns_t{15 * kNsPerMs + 1}}) {
    HostOptions o;
    o.headless = true;
    o.run_limit = limit;
    o.wav_path = (dir / "a.wav").string();
    o.log_path = (dir / "a.log").string();
    HeadlessHost h(o);
    ASSERT_EQ(h.open_outputs(), "");
    Machine m;
    EXPECT_EQ(run_idle(h, m), 0);
    EXPECT_EQ(m.now(), limit);
    EXPECT_EQ(h.finish(m, 0), "");
    const std::string wav = slurp(o.wav_path);
    const std::uint64_t frames = static_cast<std::uint64_t>(static_cast<__int128>(limit) * 48000 / kNsPerSecond);
    // Each frame is two 16-bit channels (4 bytes) after a 44-byte header, and the frame count is
    // floored. A 20833 ns limit gives 20833*48000/1e9 = 0.99998, so 0 frames and a header-only
    // file. 1234567891 ns gives 59259 frames.
    ASSERT_EQ(wav.size(), 44 + frames * 4) << limit;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    EXPECT_EQ(le32(wav, 4), 36 + frames * 4);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), frames * 4);
  }
}

TEST(Headless, ScriptedKeysReachTheBufferAndTheLog) {
  const fs::path dir = temp_dir("keys");
  HostOptions o;
  o.headless = true;
  o.run_limit = 2 * kNsPerSecond;
  o.log_path = (dir / "k.log").string();
  // Each key is a time and a code. The log writes the time in milliseconds to three decimals, so
  // 1500 ms + 250000 ns appears as 1500.250, and the code as four uppercase hex digits.
  o.keys = {{500 * kNsPerMs, 0x3920}, {1500 * kNsPerMs + 250000, 0x011B}};
  HeadlessHost h(o);
  ASSERT_EQ(h.open_outputs(), "");
  Machine m;
  EXPECT_EQ(run_idle(h, m), 0);
  // The exit line records the status passed to finish (7), not the 0 the run limit gave, and is
  // stamped at the limit's time.
  EXPECT_EQ(h.finish(m, 7), "");
  // Nothing reads the keyboard during the run, so both keys wait in the buffer in the order they
  // were delivered.
  EXPECT_EQ(m.keyboard.pop(), std::optional<std::uint16_t>(0x3920));
  EXPECT_EQ(m.keyboard.pop(), std::optional<std::uint16_t>(0x011B));
  EXPECT_EQ(slurp(o.log_path), "500.000\tkey\t3920\n1500.250\tkey\t011B\n2000.000\texit\t7\n");
}

TEST(Headless, RunEndsWithTheProgramsStatusAndLogsTheExit) {
  const fs::path dir = temp_dir("run");
  // Faults and uncaught exceptions both end with kFaultStatus, and their message becomes the
  // result's fault; clean exits carry no fault.
  const struct {
    const char* how;
    int (*entry)();
    int status;
    std::optional<std::string> fault;
  } cases[] = {
      {"return", [] { return 5; }, 5, std::nullopt},
      {"terminate", []() -> int { vpc::terminate(4); }, 4, std::nullopt},
      {"fault", []() -> int { fault("a wild jump"); }, kFaultStatus, "a wild jump"},
      {"exception", []() -> int { throw std::runtime_error("out of luck"); }, kFaultStatus, "out of luck"},
      {"run limit", []() -> int {
         // This entry never returns, so only the 250 ms run limit stops it, and that counts as
         // status 0.
         for (;;) idle();
       }, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    HostOptions o;
    o.headless = true;
    o.run_limit = 250 * kNsPerMs;
    o.log_path = (dir / "r.log").string();
    HeadlessHost h(o);
    ASSERT_EQ(h.open_outputs(), "");
    Machine m;
    const RunResult r = h.run(m, c.entry);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(r.output_error, "");
    const std::string log = slurp(o.log_path);
    // A fault's message is the exit line's reason.
    const std::string exit_line = "\texit\t" + std::to_string(c.status) + (c.fault ? "\t" + *c.fault : "") + "\n";
    // Guards the substr below so its start can't wrap around on a log shorter than the expected
    // line.
    ASSERT_GE(log.size(), exit_line.size());
    EXPECT_EQ(log.substr(log.size() - exit_line.size()), exit_line) << log;
  }
}

TEST(Headless, OutputsThatCannotBeWrittenAreReported) {
  for (int which = 0; which < 3; ++which) {
    HostOptions o;
    // Nothing can be created under a missing directory, nor under /proc/version, which is a file.
    const std::string bad = "/nonexistent-dir/x";
    if (which == 0) o.wav_path = bad;
    if (which == 1) o.log_path = bad;
    if (which == 2) o.frames_dir = "/proc/version/frames";
    HeadlessHost h(o);
    const std::string err = h.open_outputs();
    EXPECT_NE(err, "") << which;
    // The error text must be a single line.
    EXPECT_EQ(err.find('\n'), std::string::npos);
  }
}

// An output that cannot be opened takes away what the same call created before it: the frame
// directory, its index and the WAV, whichever came first; files that were there stay.
TEST(Headless, AnOutputThatCannotBeOpenedLeavesNothingNewBehind) {
  const fs::path dir = temp_dir("refused");
  const fs::path kept = dir / "kept.wav";
  // A file present before the run, which the last case uses as its WAV path and which must
  // survive.
  std::ofstream(kept) << "old";
  struct Case {
    const char* name;
    std::string frames, wav, log;
    std::vector<fs::path> gone;
  };
  const Case cases[] = {
      {"log fails after frames and wav", (dir / "a/frames").string(), (dir / "a.wav").string(),
       "/nonexistent-dir/x.log", {dir / "a", dir / "a.wav"}},
      {"wav fails after frames", (dir / "b").string(), "/nonexistent-dir/x.wav", "", {dir / "b"}},
      {"wav fails after frames two directories deep", (dir / "c/run1").string(), "/nonexistent-dir/x.wav", "",
       {dir / "c"}},
      {"log fails after a wav that was there", "", kept.string(), "/nonexistent-dir/x.log", {}},
  };
  for (const Case& c : cases) {
    HostOptions o;
    o.frames_dir = c.frames;
    o.wav_path = c.wav;
    o.log_path = c.log;
    HeadlessHost h(o);
    EXPECT_NE(h.open_outputs(), "") << c.name;
    // In the two-deep case the whole of `c` was created by the call, so `c` itself must be gone,
    // not just `run1`.
    for (const fs::path& p : c.gone) EXPECT_FALSE(fs::exists(p)) << c.name << ": " << p;
  }
  EXPECT_TRUE(fs::exists(kept));
}

TEST(PngWriter, WritesTheFrameThatReadsBack) {
  const fs::path dir = temp_dir("png");
  Frame f;
  f.width = 5;
  f.height = 3;
  // 5 by 3 pixels at 3 bytes each; i*5 reaches at most 220, so every value fits in a byte.
  f.rgb.resize(45);
  for (std::size_t i = 0; i < f.rgb.size(); ++i) f.rgb[i] = static_cast<std::uint8_t>(i * 5);
  const std::string path = (dir / "f.png").string();
  ASSERT_EQ(write_png(path, f), "");

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
  EXPECT_EQ(img.width, 5u);
  EXPECT_EQ(img.height, 3u);
  // Asking for plain RGB makes the read-back 3 bytes per pixel with no alpha. A row stride of 0
  // means tightly packed rows, so the buffer compares byte for byte with f.rgb.
  img.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(back, f.rgb);

  // A frame with no pixels and an unwritable path must both give error text.
  Frame empty;
  EXPECT_NE(write_png(path, empty), "");
  EXPECT_NE(write_png("/nonexistent-dir/f.png", f), "");
}

}  // namespace
}  // namespace vpc::host
