// Shared pieces of the sound-kit tests: a scratch data directory, a small generated XM module
// with sync commands, and a machine that runs the kit.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/xm_writer.h"
#include "vpc/machine/machine.h"
#include "vpc/soundkit/kit.h"
#include "vpc/soundkit/soundkit.h"

namespace soundkit_test {

namespace fs = std::filesystem;

// A data directory of its own per test, removed afterwards.
class DataDir {
 public:
  DataDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("soundkit_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
             std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~DataDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream f(path_ / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  fs::path path_;
};

// One sync command to place in the fixture.
struct SyncAt {
  int pattern, row, channel;
  std::uint8_t value;
};

// The fixture module: 4 channels, speed 6 at 125 BPM (rows of exactly 120 ms = 5760 frames at
// 48 kHz), orders {0, 1, 0}, two patterns of 16 rows with notes in every channel.
inline xm::Module fixture_module(const std::vector<SyncAt>& syncs) {
  xm::Module m;
  m.name = "soundkit fixture";
  m.channels = 4;
  m.orders = {0, 1, 0};
  xm::Instrument ins;
  ins.name = "tone";
  for (int i = 0; i < 4000; ++i) {
    const double x = i * 2 * M_PI / 100.0;
    ins.sample.push_back(static_cast<std::int16_t>(9000 * std::sin(x) + 3000 * std::sin(3 * x)));
  }
  ins.loop_start = 0;
  ins.loop_length = 4000;
  m.instruments.push_back(ins);
  for (int p = 0; p < 2; ++p) {
    xm::Pattern pat(16, 4);
    for (int r = 0; r < 16; r += 2) {
      xm::Cell& c = pat.at(r, (r / 2) % 4);
      c.note = xm::note((r + p * 5) % 12, 4);
      c.instrument = 1;
      c.volume = xm::set_volume(40);
    }
    m.patterns.push_back(pat);
  }
  for (const SyncAt& s : syncs) {
    xm::Cell& c = m.patterns[static_cast<std::size_t>(s.pattern)].at(s.row, s.channel);
    c.effect = xm::effect_sync;
    c.param = s.value;
  }
  return m;
}

// Sync commands of the fixture: two in one row (listed out of channel order on purpose), one in
// a row that also holds a note, W00, and one in pattern 1.
inline std::vector<SyncAt> fixture_syncs() {
  return {{0, 2, 3, 0x11}, {0, 2, 1, 0x10}, {0, 5, 0, 0x01}, {1, 0, 2, 0x62}, {1, 15, 0, 0x00}};
}

inline constexpr vpc::ns_t kRow = 120 * vpc::kNsPerMs;

// The times of IRQ 0: a handler put in front of whatever owns vector 08h (hook it after
// sound_init) notes when each interrupt arrives and passes it on.
struct Irq0Times {
  static inline std::vector<vpc::ns_t> times;
  static inline vpc::FarPtr next;
  static void hook(vpc::Machine& m) {
    times.clear();
    next = m.cpu.vector(0x08);
    m.cpu.set_vector(0x08, m.cpu.handler(&on_irq));
  }
  // The first noted interrupt at or after t (-1 when none is).
  static vpc::ns_t first_from(vpc::ns_t t) {
    for (vpc::ns_t i : times)
      if (i >= t) return i;
    return -1;
  }

 private:
  static void on_irq() {
    times.push_back(vpc::Machine::current().now());
    vpc::Machine::current().cpu.call(next);
  }
};

// A machine with its data directory, console captured. The set-up screen takes its defaults
// unless the test says otherwise, so a test run from a terminal never waits for keys.
struct Rig {
  explicit Rig(const fs::path& dir, std::map<std::string, std::string> settings = {},
               vpc::MemoryConfig memory = {}) {
    vpc::MachineConfig cfg;
    cfg.data_dir = dir.string();
    cfg.settings = std::move(settings);
    cfg.settings.try_emplace("setup", "auto");
    cfg.memory = memory;
    m = std::make_unique<vpc::Machine>(cfg);
    m->log.enable(true);
    m->set_console([this](int handle, std::string_view text) {
      (handle == 2 ? err : out) += std::string(text);
    });
  }
  // The start-up of the show up to a playing module; returns the time the music starts. A
  // `rate` other than 0 is the mixing rate, as if chosen in the set-up.
  vpc::ns_t start(const char* name = "quendral.xm", int rate = 0) {
    EXPECT_EQ(vpc::sound_set_defaults(), 0);
    EXPECT_EQ(vpc::sound_setup_screen(), 1);
    if (rate != 0) vpc::soundkit::Kit::of(*m).config.rate = rate;
    EXPECT_EQ(vpc::sound_init(), 0);
    EXPECT_EQ(vpc::sound_load_module(name, 1, nullptr, &module), 0);
    vpc::sound_play_module(module, 0);
    // The music starts with the next whole millisecond of virtual time.
    return (m->now() + vpc::kNsPerMs - 1) / vpc::kNsPerMs * vpc::kNsPerMs;
  }
  void run_until(vpc::ns_t t) {
    if (t > m->now()) m->spend(t - m->now());
  }
  std::unique_ptr<vpc::Machine> m;
  std::string out, err;
  vpc::SoundModule module = 0;
};

}  // namespace soundkit_test
