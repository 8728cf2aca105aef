// Whole headless runs of build/modshow on each sound device: the music is heard, its sync
// commands step the script row by row to the end part, and the program ends with status 0; a
// key ends it early; a missing module ends it with the file error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "modshow/kernel/sync.h"
#include "tests/vpc/host/test_files.h"

namespace {

namespace fs = std::filesystem;
using vpc::host::testing::slurp;
using vpc::host::testing::temp_dir;

struct ShowOutput {
  int status = -1;
  std::string out, err, log, wav;
};

ShowOutput modshow(const std::string& name, const std::string& args) {
  const fs::path dir = temp_dir("show_" + name);
  const std::string d = dir.string();
  const std::string cmd = "'" SHOWS_BINARY_DIR "/modshow' --headless --log '" + d + "/log' --wav '" +
                          d + "/wav' " + args + " >'" + d + "/out' 2>'" + d + "/err' </dev/null";
  const int raw = std::system(cmd.c_str());
  ShowOutput r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  r.log = slurp(dir / "log");
  r.wav = slurp(dir / "wav");
  return r;
}

struct Event {
  double ms;
  std::string name;
  std::vector<std::string> fields;
};

std::vector<Event> events(const std::string& log) {
  std::vector<Event> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    Event e;
    std::string t;
    std::getline(f, t, '\t');
    e.ms = std::stod(t);
    std::getline(f, e.name, '\t');
    while (std::getline(f, t, '\t')) e.fields.push_back(t);
    out.push_back(e);
  }
  return out;
}

// RMS of the WAV's left channel (16-bit stereo after a 44-byte header) over [from, to) seconds,
// in the band the music is in: through two one-pole low-pass sections at 5 kHz, so that a
// carrier far above the music (the speaker's pulses) does not count as sound.
double music_rms(const std::string& wav, double from, double to) {
  const std::size_t frames = (wav.size() - 44) / 4;
  const auto a = std::min<std::size_t>(frames, static_cast<std::size_t>(from * 48000));
  const auto b = std::min<std::size_t>(frames, static_cast<std::size_t>(to * 48000));
  const double k = 1 - std::exp(-2 * 3.14159265358979 * 5000 / 48000);
  double s1 = 0, s2 = 0, sum = 0;
  for (std::size_t i = a; i < b; ++i) {
    std::int16_t v;
    std::memcpy(&v, wav.data() + 44 + 4 * i, 2);
    s1 += k * (v - s1);
    s2 += k * (s1 - s2);
    sum += s2 * s2;
  }
  return b > a ? std::sqrt(sum / double(b - a)) / 32768 : 0;
}

// One whole run per device, each its own test so that they run side by side.
class ShowRunOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(ShowRunOnDevice, PlaysTheScriptToTheEnd) {
  const char* card = GetParam();
  const ShowOutput r = modshow(card, std::string("--seconds 400 --card ") + card);
  EXPECT_EQ(r.status, 0) << card << ": " << r.err;
  EXPECT_EQ(r.out, "") << card << ": the detection prints nothing";
  const auto ev = events(r.log);
  // Rows 1..268 are staged and applied one by one, in order.
  int staged = 0, applied = 0;
  double last_part = -1;
  std::string last_partnum;
  std::vector<std::string> parts, figures;  // each part run ends with its own figure
  for (const Event& e : ev) {
    if (e.name == "part") parts.push_back(e.fields.at(0));
    if (e.name == "frames" && e.fields.at(0) == "part") figures.push_back(e.fields.at(1));
    if (e.name == "stage") {
      EXPECT_EQ(e.fields.at(0), std::to_string(++staged)) << card;
    }
    if (e.name == "apply") {
      EXPECT_EQ(e.fields.at(0), std::to_string(++applied)) << card;
    }
    if (e.name == "part") {
      last_part = e.ms;
      last_partnum = e.fields.at(0) + "/" + e.fields.at(1);
    }
  }
  EXPECT_EQ(staged, 268) << card;
  EXPECT_EQ(applied, 268) << card;
  EXPECT_EQ(last_partnum, "21/268") << card << ": the end part at the last row";
  EXPECT_EQ(figures, parts) << card;
  ASSERT_FALSE(ev.empty()) << card;
  EXPECT_EQ(ev.back().name, "exit") << card;
  EXPECT_EQ(ev.back().fields.at(0), "0") << card;
  EXPECT_LT(ev.back().ms - last_part, 100.0) << card << ": the end part ends the show";
  // The music is heard while the script runs.
  EXPECT_GT(music_rms(r.wav, 10, 60), 0.05) << card;
  EXPECT_GT(music_rms(r.wav, 120, 180), 0.05) << card;
}

INSTANTIATE_TEST_SUITE_P(Devices, ShowRunOnDevice,
                         ::testing::Values("dac", "speaker", "none", "gus", "sb", "sbpro"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param);
                         });

TEST(ShowRun, AKeyEndsTheShowAndStaysInTheBuffer) {
  const ShowOutput r = modshow("key", "--seconds 60 --card dac --keys 20:space");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto ev = events(r.log);
  ASSERT_GE(ev.size(), 4u);
  // The main loop sees the key (it peeks, so the key stays in the buffer) and leaves; the last
  // part's figure closes the log before the exit. It looks at the keyboard when the running
  // part returns: right after the press for a part that returns at once, else when the script
  // first moves to another part.
  const Event& seen = ev[ev.size() - 4];
  EXPECT_EQ(seen.name, "keyseen");
  EXPECT_GE(seen.ms, 20000.0);
  double part_change = 20000.0;
  std::string running;
  for (const Event& e : ev) {
    if (e.name == "part") running = e.fields.at(0);
    if (e.ms < 20000.0 || e.name != "apply") continue;
    const int row = std::stoi(e.fields.at(0));
    if (std::to_string(modshow::sync_tab[static_cast<std::size_t>(row)][0]) != running) {
      part_change = e.ms;
      break;
    }
  }
  const bool at_press = seen.ms < 20100.0;
  const bool at_change = seen.ms >= part_change && seen.ms < part_change + 100.0;
  EXPECT_TRUE(at_press || at_change) << seen.ms << " ms; the part changed at " << part_change;
  EXPECT_EQ(ev[ev.size() - 3].name, "mode");
  EXPECT_EQ(ev[ev.size() - 2].name, "frames");
  EXPECT_EQ(ev.back().name, "exit");
  EXPECT_EQ(ev.back().fields.at(0), "0");
  EXPECT_NE(r.log.find("\tkey\t3920\n"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("\tpart\t21\t"), std::string::npos) << "ended before the end part";
}

// The show asks the BIOS with the keyboard check of the 84-key keyboard, which passes over the
// keys only the enhanced keyboard has (and drops them from the buffer): they reach the buffer
// but end nothing. Ctrl+C, a key like any other for the show, ends it at the next part change.
TEST(ShowRun, KeysOnlyTheEnhancedKeyboardHasEndNothing) {
  const ShowOutput r = modshow("enhanced_keys", "--seconds 60 --card dac --keys 20:f11,21:ctrl+up,22:alt+esc,30:ctrl+c");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* key : {"\tkey\t8500\n", "\tkey\t8DE0\n", "\tkey\t01F0\n", "\tkey\t2E03\n"})
    EXPECT_NE(r.log.find(key), std::string::npos) << key << r.log;
  const auto ev = events(r.log);
  std::vector<double> seen;
  for (const Event& e : ev)
    if (e.name == "keyseen") seen.push_back(e.ms);
  ASSERT_EQ(seen.size(), 1u) << r.log;
  EXPECT_GE(seen[0], 30000.0) << "seen before Ctrl+C was pressed";
}

// The effect parts' files are all there (the init pass reads them first); only the module is
// missing, so it is the music that cannot be opened.
TEST(ShowRun, MissingModuleIsAFileError) {
  const fs::path nomodule = temp_dir("nomodule");
  for (const auto& f : fs::directory_iterator(SHOWS_BINARY_DIR "/data/modshow"))
    if (f.path().filename() != "coplurd.mod") fs::copy(f.path(), nomodule / f.path().filename());
  ASSERT_FALSE(fs::exists(nomodule / "coplurd.mod"));
  const ShowOutput r = modshow("nomodule", "--seconds 10 --card dac --data '" + nomodule.string() + "'");
  EXPECT_EQ(r.status, 255) << r.err;
  EXPECT_EQ(r.out, "Error opening !!!\r\n");
  const auto ev = events(r.log);
  EXPECT_EQ(std::count_if(ev.begin(), ev.end(), [](const Event& e) { return e.name == "part"; }), 0)
      << "ended in the start-up, before the main loop";
}

TEST(ShowRun, BadCardIsAUsageError) {
  for (const char* bad : {"adlib", "dac,port=43", "dac,lpt=9", "speaker,port=378"}) {
    const ShowOutput r = modshow("badcard", std::string("--card '") + bad + "'");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad << ": " << r.err;
    EXPECT_EQ(r.err.rfind("modshow: --card: ", 0), 0u) << r.err;
  }
}

}  // namespace
