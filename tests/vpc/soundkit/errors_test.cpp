// Bad modules and fatal errors: a message on the error stream and exit status 255.
#include <gtest/gtest.h>

#include <random>

#include "tests/vpc/soundkit/fixture.h"

namespace soundkit_test {
namespace {

// Reads a little-endian 16-bit value from the serialised module; v.at throws if the offset runs
// past the end, so a wrong layout walk stops the test instead of reading stray bytes.
std::uint32_t read16(const std::vector<std::uint8_t>& v, std::size_t at) {
  return v.at(at) | v.at(at + 1) << 8;
}
// Joins two 16-bit halves, low half first, so the bytes 28 00 00 00 give 40.
std::uint32_t read32(const std::vector<std::uint8_t>& v, std::size_t at) {
  return read16(v, at) | read16(v, at + 2) << 16;
}

// Seeding mt19937 makes the bytes the same on every run, so a failing case can be reproduced; each
// byte keeps the low 8 bits of one 32-bit draw.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// Each case writes the file or leaves it out, starts the kit, loads, and on failure calls
// sound_fatal_error, then checks the status, the error text and that vector 08h is back.
TEST(SoundKitErrors, BadModulesEndWithTheirMessageAndStatus255) {
  const std::vector<std::uint8_t> good = xm::serialise(fixture_module(fixture_syncs()));
  // Keeps the first n bytes of the good module; n must not exceed good.size().
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  // Keeps the good module's first 60 bytes, up to the header-size field at offset 60, and appends
  // tail.
  auto with_header = [&](std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> v(good.begin(), good.begin() + 60);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  // Copies the good module with one byte replaced; operator[] does no range check, so at must lie
  // inside it.
  auto patched = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> v = good;
    v[at] = value;
    return v;
  };
  // The first instrument's sample-header size: past the header and the packed patterns, 29
  // bytes into the instrument header.
  std::size_t instrument = 60 + read32(good, 60);
  // The header-size field at 60 counts from offset 60. Then, for each pattern (count at offset
  // 70), the walk adds its header length (32-bit field at its start) and its packed data size
  // (16-bit field 7 bytes in).
  for (std::uint32_t p = 0; p < read16(good, 70); ++p) instrument += read32(good, instrument) + read16(good, instrument + 7);
  const std::size_t sample_header_size = instrument + 29;
  // Guards the walk: if it landed elsewhere, the three patched cases would change some other
  // field.
  ASSERT_EQ(read32(good, sample_header_size), 40u);
  // present false leaves the file absent; message is the text expected after the error prefix.
  struct Case {
    const char* what;
    bool present;
    std::vector<std::uint8_t> bytes;
    const char* message;  // nullptr: the module loads
  };
  const std::vector<Case> cases = {
      {"missing", false, {}, "File not found"},
      {"empty", true, {}, "Not an XM module"},
      {"random bytes", true, random_bytes(5000, 1), "Not an XM module"},
      {"signature only", true, cut(17), "Truncated or corrupt module"},
      {"cut in the header", true, cut(70), "Truncated or corrupt module"},
      {"cut in the patterns", true, cut(400), "Truncated or corrupt module"},
      {"cut in the sample data", true, cut(good.size() - 1), "Truncated or corrupt module"},
      {"random after the header", true, with_header(random_bytes(3000, 2)), "Truncated or corrupt module"},
      {"zero channels", true, patched(68, 0), "Truncated or corrupt module"},
      {"old format version", true, patched(58, 0x02), "Not an XM module"},
      // The engine reads sample headers 40 bytes apart whatever this field says.
      {"sample headers of 48 bytes", true, patched(sample_header_size, 48), "Truncated or corrupt module"},
      {"sample headers of 39 bytes", true, patched(sample_header_size, 39), "Truncated or corrupt module"},
      {"sample header size 0", true, patched(sample_header_size, 0), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case uses the same directory path, and DataDir removes it when each iteration ends, so
    // the missing case never sees a file written by an earlier case.
    DataDir dir;
    if (c.present) dir.write("quendral.xm", c.bytes);
    Rig rig(dir.path());
    // The handler at vector 08h before sound_init, compared after the fatal error to show the kit
    // put it back.
    const vpc::FarPtr bios = rig.m->cpu.vector(0x08);
    ASSERT_EQ(vpc::sound_set_defaults(), 0);
    ASSERT_EQ(vpc::sound_init(), 0);
    ASSERT_NE(rig.m->cpu.vector(0x08), bios);
    // Preset to a non-zero handle so that the check that a failed load writes 0 means something.
    vpc::SoundModule module = 77;
    const int code = vpc::sound_load_module("quendral.xm", 1, nullptr, &module);
    if (c.message == nullptr) {
      EXPECT_EQ(code, 0);
      EXPECT_NE(module, 0u);
      continue;
    }
    ASSERT_NE(code, 0);
    EXPECT_EQ(module, 0u);
    int status = -1;
    // The fatal error ends the program by throwing vpc::Terminate; if nothing is thrown, status
    // stays -1 and the 255 check fails.
    try {
      vpc::sound_fatal_error(code);
    } catch (const vpc::Terminate& t) {
      status = t.status;
    }
    EXPECT_EQ(status, 255);
    // rig.err collects only console output sent to handle 2.
    EXPECT_EQ(rig.err, std::string("MIDAS Error: ") + c.message + "\n");
    // The kit is closed: the BIOS timer handler is back at vector 08h.
    EXPECT_FALSE(vpc::soundkit::Kit::of(*rig.m).initialized);
    EXPECT_EQ(rig.m->cpu.vector(0x08), bios);
  }
}

TEST(SoundKitErrors, ModuleThatDoesNotFitInMemory) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module({})));
  Rig rig(dir.path());
  // Take the whole extended pool first.
  ASSERT_TRUE(rig.m->mem.ext_alloc(rig.m->mem.config().extended_bytes - 4096).has_value());
  vpc::sound_set_defaults();
  vpc::sound_init();
  vpc::SoundModule module = 0;
  EXPECT_EQ(vpc::sound_load_module("quendral.xm", 1, nullptr, &module), vpc::kSoundOutOfMemory);
}

TEST(SoundKitErrors, FileLargerThanTheMemoryPoolIsRefusedUnread) {
  DataDir dir;
  std::vector<std::uint8_t> big = xm::serialise(fixture_module({}));
  // resize pads with zero bytes to 2 MB, twice the 1 MB extended pool this Rig gets.
  big.resize(2 * 1024 * 1024);  // a module followed by 2 MB of padding
  dir.write("quendral.xm", big);
  vpc::MemoryConfig memory;
  memory.extended_bytes = 1024 * 1024;
  Rig rig(dir.path(), {}, memory);
  vpc::sound_set_defaults();
  vpc::sound_init();
  vpc::SoundModule module = 77;
  const vpc::ns_t t0 = rig.m->now();
  EXPECT_EQ(vpc::sound_load_module("quendral.xm", 1, nullptr, &module), vpc::kSoundOutOfMemory);
  EXPECT_EQ(module, 0u);
  // Reading the file would have cost a second of virtual time.
  EXPECT_LT(rig.m->now() - t0, 10 * vpc::kNsPerMs);
}

// The kit resolves names only inside its data directory, and only the bare name loads; in upper
// case it still finds the lower-case file.
TEST(SoundKitErrors, NamesOutsideTheDataDirectoryAreNotFound) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module({})));
  Rig rig(dir.path());
  vpc::sound_set_defaults();
  vpc::sound_init();
  vpc::SoundModule module = 0;
  // On the host this path climbs out and comes back into the same directory, yet it is still
  // refused.
  const std::string outside = "../" + dir.path().filename().string() + "/quendral.xm";
  for (const std::string& name : {outside, dir.path().string() + "/quendral.xm", std::string("QUENDRAL.XM")}) {
    SCOPED_TRACE(name);
    const int want = name == "QUENDRAL.XM" ? 0 : vpc::kSoundFileNotFound;
    EXPECT_EQ(vpc::sound_load_module(name.c_str(), 1, nullptr, &module), want);
  }
}

// Before sound_init, loading and starting the frame timer both return kSoundNotInitialized. After
// it, playing handle 5, which was never loaded, ends the program.
TEST(SoundKitErrors, OperationsBeforeInitAndPlayWithoutModule) {
  DataDir dir;
  Rig rig(dir.path());
  vpc::sound_set_defaults();
  vpc::SoundModule module = 0;
  EXPECT_EQ(vpc::sound_load_module("quendral.xm", 1, nullptr, &module), vpc::kSoundNotInitialized);
  EXPECT_EQ(vpc::sound_start_frame_timer(17045, nullptr, nullptr, nullptr), vpc::kSoundNotInitialized);
  vpc::sound_init();
  int status = -1;
  try {
    vpc::sound_play_module(5, 0);  // failures of play end inside the kit
  } catch (const vpc::Terminate& t) {
    status = t.status;
  }
  EXPECT_EQ(status, 255);
  EXPECT_EQ(rig.err, "MIDAS Error: Invalid module or play handle\n");
}

}  // namespace
}  // namespace soundkit_test
