// The whole show, headless, through the built program: the 36 sections against the music,
// the flashes where their sections serve them, the end at row 60 of position 79, repeatable
// logs, and the failure paths of the data files. Plus the start-up paths that need a machine
// setting (too little memory, a display that cannot be followed), run in-process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"
#include "vpc/pc.h"
#include "vpc/soundkit/soundkit.h"
#include "xmshow/show/entry.h"
#include "xmshow/show/script.h"
#include "xmshow/show/show.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = SHOWS_BINARY_DIR;
const fs::path kData = kBuild / "data" / "xmshow";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path fresh_dir(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("xmshow_run_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct ShowRun {
  int status = -1;
  std::string out, err, log;
};

// build/xmshow --headless with the data directory, its log in a file of its own.
ShowRun run_show(const fs::path& data, const std::string& name) {
  const fs::path dir = fresh_dir("output_" + name);
  const std::string cmd = "'" + (kBuild / "xmshow").string() + "' --headless --data '" + data.string() +
                          "' --log '" + (dir / "log").string() + "' >'" + (dir / "out").string() + "' 2>'" +
                          (dir / "err").string() + "' </dev/null";
  const int raw = std::system(cmd.c_str());
  ShowRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  r.log = slurp(dir / "log");
  fs::remove_all(dir);
  return r;
}

struct Event {
  double ms;
  std::string name;
  std::vector<std::string> fields;
};

std::vector<Event> parse_log(const std::string& log) {
  std::vector<Event> events;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> parts;
    std::istringstream ls(line);
    for (std::string p; std::getline(ls, p, '\t');) parts.push_back(p);
    if (parts.size() < 2) continue;
    events.push_back({std::stod(parts[0]), parts[1], {parts.begin() + 2, parts.end()}});
  }
  return events;
}

int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

// The flash kinds a section's loop serves.
std::string kinds_served(const xmshow::show_section& s) {
  std::string kinds;
  for (const xmshow::step& st : s.frame) {
    if (st.kind == xmshow::step_kind::flash_F) kinds += 'F';
    if (st.kind == xmshow::step_kind::flash_U) kinds += 'U';
    if (st.kind == xmshow::step_kind::flash_M) kinds += 'M';
    if (st.kind == xmshow::step_kind::flash_L) kinds += 'L';
  }
  return kinds;
}

// One complete run of the show, shared by the tests that read it.
const ShowRun& whole_show() {
  static const ShowRun r = run_show(kData, "whole");
  return r;
}

TEST(WholeShow, SectionsRunInOrderAtTheirPositionsAndTheShowEndsAtRow60OfPosition79) {
  const ShowRun& r = whole_show();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Loading music\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  const auto events = parse_log(r.log);
  std::vector<Event> sections;
  for (const Event& e : events)
    if (e.name == "section") sections.push_back(e);
  ASSERT_EQ(sections.size(), 36u);
  for (int i = 0; i < 36; ++i) {
    const auto& want = xmshow::show_sections[i];
    const auto& f = sections[static_cast<std::size_t>(i)].fields;
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], std::to_string(i + 1));
    EXPECT_EQ(std::stoi(f[1]), want.first_position) << "section " << i + 1;
    EXPECT_GE(std::stoi(f[2]), want.first_row) << "section " << i + 1;
    EXPECT_LE(std::stoi(f[2]), want.first_row + 1) << "section " << i + 1;
  }
  // The end: after section 36 the program sets text mode and exits with 0, 60 rows after row 0
  // of position 79; the last section's figure closes the log before the exit. The music's sync
  // events carry the times of their rows: the last two in one pattern give a row's length, and
  // the last one the time of row 0 of position 79 (patterns of 64 rows).
  ASSERT_GE(events.size(), 3u);
  const Event& exit = events.back();
  EXPECT_EQ(exit.name, "exit");
  EXPECT_EQ(exit.fields, std::vector<std::string>{"0"});
  EXPECT_EQ(events[events.size() - 2].name, "frames");
  const Event& mode = events[events.size() - 3];
  EXPECT_EQ(mode.name, "mode");
  EXPECT_EQ(mode.fields, std::vector<std::string>{"3"});
  std::vector<Event> syncs;
  for (const Event& e : events)
    if (e.name == "sync" && e.fields.size() == 3) syncs.push_back(e);
  std::size_t last = syncs.size();
  const auto same_pattern_other_row = [&](std::size_t n) {
    return syncs[n - 2].fields[1] == syncs[n - 1].fields[1] && syncs[n - 2].fields[2] != syncs[n - 1].fields[2];
  };
  while (last >= 2 && !same_pattern_other_row(last)) --last;
  ASSERT_GE(last, 2u);
  const Event &a = syncs[last - 2], &b = syncs[last - 1];
  const int rows_ab = std::stoi(b.fields[2]) - std::stoi(a.fields[2]);
  const int rows_b_to_79 = (79 - std::stoi(b.fields[1])) * 64 - std::stoi(b.fields[2]);
  const double row_ms = (b.ms - a.ms) / rows_ab;
  const double row0_of_79 = b.ms + rows_b_to_79 * row_ms;
  // A sync event comes up to 2 ms after its row starts (the end of the 1 ms chunk that saw the
  // row, then the next timer interrupt): row_ms is good to 2 ms over rows_ab rows, and that
  // error grows with every row reckoned past b.
  EXPECT_NEAR(mode.ms - row0_of_79, 60 * row_ms, 2.0 + 2.0 * (rows_b_to_79 + 60) / rows_ab);
}

TEST(WholeShow, EachSectionsRunEndsWithItsFramesAndVirtualSeconds) {
  const ShowRun& r = whole_show();
  ASSERT_EQ(r.status, 0) << r.err;
  const auto events = parse_log(r.log);
  std::vector<Event> sections, figures;
  for (const Event& e : events) {
    if (e.name == "section") sections.push_back(e);
    if (e.name == "frames") figures.push_back(e);
  }
  ASSERT_EQ(figures.size(), sections.size());
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const Event& f = figures[i];
    ASSERT_EQ(f.fields.size(), 5u);
    EXPECT_EQ(f.fields[0], "section");
    EXPECT_EQ(f.fields[1], sections[i].fields[0]);
    // It ends where the next section begins (or at the exit), and lasted since its own start.
    const double end = i + 1 < sections.size() ? sections[i + 1].ms : events.back().ms;
    EXPECT_DOUBLE_EQ(f.ms, end);
    EXPECT_NEAR(std::stod(f.fields[3]) * 1000, end - sections[i].ms, 1.0) << "section " << i + 1;
    const double frames = std::stod(f.fields[2]), seconds = std::stod(f.fields[3]);
    EXPECT_NEAR(std::stod(f.fields[4]), seconds > 0 ? frames / seconds : 0, 0.1) << "section " << i + 1;
  }
}

TEST(WholeShow, FlashesComeOnlyInSectionsThatServeTheirKind) {
  const ShowRun& r = whole_show();
  ASSERT_EQ(r.status, 0) << r.err;
  int section = 0, flashes = 0;
  for (const Event& e : parse_log(r.log)) {
    if (e.name == "section") section = std::stoi(e.fields[0]);
    if (e.name != "flash") continue;
    ++flashes;
    ASSERT_GE(section, 1);
    ASSERT_EQ(e.fields.size(), 3u);
    const std::string kind = e.fields[0];
    EXPECT_NE(kinds_served(xmshow::show_sections[section - 1]).find(kind), std::string::npos)
        << "flash " << kind << " in section " << section;
    const std::vector<std::string> range = {e.fields[1], e.fields[2]};
    const std::vector<std::string> expected = kind == "F"   ? std::vector<std::string>{"0", "768"}
                                              : kind == "U" ? std::vector<std::string>{"128", "384"}
                                              : kind == "M" ? std::vector<std::string>{"64", "192"}
                                                            : std::vector<std::string>{"0", "384"};
    EXPECT_EQ(range, expected) << "flash " << kind;
  }
  EXPECT_GT(flashes, 50);
}

TEST(WholeShow, AFlashRaisedAtTheEndOfSection13ShowsInTheFirstFrameOfSection14) {
  const ShowRun& r = whole_show();
  ASSERT_EQ(r.status, 0) << r.err;
  const auto events = parse_log(r.log);
  std::size_t s14 = 0;
  while (s14 < events.size() && !(events[s14].name == "section" && events[s14].fields[0] == "14")) ++s14;
  ASSERT_LT(s14, events.size());
  // The music's flash request 5 at row 0 of position 15 comes while section 13 still runs.
  bool raised = false;
  for (std::size_t i = 0; i < s14; ++i)
    raised |= events[i].name == "sync" && events[i].fields == std::vector<std::string>{"5", "15", "0"};
  EXPECT_TRUE(raised);
  std::size_t next = s14 + 1;
  while (next < events.size() && events[next].name == "sync") ++next;
  ASSERT_LT(next, events.size());
  EXPECT_EQ(events[next].name, "flash");
  EXPECT_EQ(events[next].fields, (std::vector<std::string>{"F", "0", "768"}));
  // The section's set-up and its first frame's drawing come first (the wobble scene draws in
  // about 24 ms of virtual time, 41 frames a second), then the flash's save and set.
  EXPECT_LT(events[next].ms - events[s14].ms, 3.0 + 30.0);
}

TEST(WholeShow, TwoRunsGiveIdenticalLogs) {
  const ShowRun& first = whole_show();
  const ShowRun second = run_show(kData, "again");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(first.log == second.log);
  EXPECT_EQ(first.out, second.out);
}

TEST(WholeShow, WithoutTheArchiveEveryLoadSaysErrorAndTheShowCompletes) {
  const fs::path data = fresh_dir("no_archive");
  fs::copy_file(kData / "quendral.xm", data / "quendral.xm");
  const ShowRun r = run_show(data, "no_archive");
  fs::remove_all(data);
  ASSERT_EQ(r.status, 0) << r.err;
  int loads = 0;
  for (const auto& s : xmshow::show_sections)
    for (const xmshow::step& st : s.setup)
      loads += st.kind == xmshow::step_kind::load_picture || st.kind == xmshow::step_kind::load_texture;
  const int errors = count_lines(r.out, "Error");
  EXPECT_GE(errors, loads);      // every record load
  EXPECT_LE(errors, loads + 1);  // and the title picture, where it reads the archive
  int sections = 0;
  for (const Event& e : parse_log(r.log)) sections += e.name == "section";
  EXPECT_EQ(sections, 36);
}

TEST(WholeShow, ABadMusicFileEndsWithTheKitsMessageAndStatus255) {
  const std::string real = slurp(kData / "quendral.xm");
  ASSERT_GT(real.size(), 5000u);
  std::string noise(4096, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  const struct {
    const char* name;
    std::string bytes;
    bool present;
  } cases[] = {
      {"random", noise, true},
      {"truncated", real.substr(0, real.size() / 3), true},
      {"header_only", real.substr(0, 400), true},
      {"empty", "", true},
      {"missing", "", false},
  };
  for (const auto& c : cases) {
    const fs::path data = fresh_dir(std::string("bad_xm_") + c.name);
    fs::copy_file(kData / "dane.dat", data / "dane.dat");
    if (c.present) std::ofstream(data / "quendral.xm", std::ios::binary) << c.bytes;
    const ShowRun r = run_show(data, std::string("bad_xm_") + c.name);
    fs::remove_all(data);
    EXPECT_EQ(r.status, 255) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("MIDAS Error: ", 0), 0u) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find("Loading music\n"), std::string::npos) << c.name;
    EXPECT_EQ(r.log.find("\tsection\t"), std::string::npos) << c.name;
  }
}

// The sound set-up screen takes its defaults: a test run from a terminal must not wait on it.
vpc::MachineConfig unattended(vpc::MachineConfig cfg) {
  cfg.settings.insert_or_assign("setup", std::string("auto"));
  return cfg;
}

// The program on a machine of the test's own, stopped by an event at `stop_at`.
struct InProcess {
  explicit InProcess(vpc::MachineConfig cfg) : m(unattended(std::move(cfg))) {
    m.set_console([this](int handle, std::string_view text) { (handle == 1 ? out : err) += text; });
    m.log.enable(true);
    xmshow::reset_program_data();
  }
  int run(vpc::ns_t stop_at) {
    m.sched.at(stop_at, [](void*) { throw vpc::HostStop{0}; }, nullptr);
    try {
      return xmshow::main();
    } catch (const vpc::Terminate& t) {
      return t.status;
    } catch (const vpc::HostStop& s) {
      vpc::sound_close();
      stopped = true;
      return s.status;
    }
  }
  vpc::Machine m;
  std::string out, err;
  bool stopped = false;
};

TEST(StartUp, TooLittleConventionalMemoryEndsAtOnceWithTheMessageAndAFailureStatus) {
  vpc::MachineConfig cfg;
  cfg.data_dir = kData.string();
  cfg.memory.conventional_bytes = 0x20000 + 3 * 65536;
  InProcess p(cfg);
  const int status = p.run(10 * vpc::kNsPerSecond);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(p.stopped);
  EXPECT_EQ(p.out, "Out of memory min 590288b\n\r");  // nothing else started
  EXPECT_TRUE(p.err.empty());
}

TEST(StartUp, ADisplayThatCannotBeFollowedGivesTheWarningAndWaitsForAKey) {
  vpc::MachineConfig cfg;
  cfg.data_dir = kData.string();
  cfg.settings["refresh_fails"] = "1";
  InProcess p(cfg);
  p.m.sched.at(3 * vpc::kNsPerSecond, [](void* ctx) { static_cast<vpc::Machine*>(ctx)->keyboard.push(0x3920); },
               &p.m);
  p.run(4 * vpc::kNsPerSecond);
  EXPECT_TRUE(p.stopped);
  EXPECT_NE(p.out.find("Loading music\n"
                       "Warning! Unable to synchronize to display refresh!\n"
                       "This can lead to problems in music output and flickering.\n"
                       "This usually happens only when running under Windows 95 - please consider\n"
                       "running DOS programs in DOS instead.\n"
                       "Press any key to continue\n"),
            std::string::npos)
      << p.out;
  // The show starts once the key has come.
  double section1 = -1;
  for (const std::string& line : p.m.log.lines())
    if (line.find("\tsection\t1\t") != std::string::npos) section1 = std::stod(line);
  EXPECT_GE(section1, 3000.0);
  EXPECT_EQ(vpc::display_sync_ok, 0);
}


// show_state.frame_tick and refresh_period, with the display's own refresh rate and overscan
// colour, sampled every quarter second of a run; the sections' start times from the log.
struct ClockSample {
  double s;
  std::uint32_t tick, period;
  double display_hz;
  std::uint8_t overscan;
};
struct ClockRun {
  std::vector<ClockSample> samples;
  std::vector<double> section_start;  // [n]: when section n began (seconds), n = 1..17
};

ClockRun sample_frame_clock(bool refresh_fails) {
  vpc::MachineConfig cfg;
  cfg.data_dir = kData.string();
  if (refresh_fails) cfg.settings["refresh_fails"] = "1";
  InProcess p(cfg);
  struct Sampler {
    vpc::Machine* m;
    vpc::Periodic every;
    std::vector<ClockSample> samples;
    static void on(void* ctx) {
      auto& s = *static_cast<Sampler*>(ctx);
      s.every.rearm(s.m->sched);
      const double hz = 1e9 * static_cast<double>(s.m->vga.frame_period_den()) /
                        static_cast<double>(s.m->vga.frame_period_num());
      s.samples.push_back({static_cast<double>(s.m->now()) / vpc::kNsPerSecond, xmshow::show_state.frame_tick,
                           xmshow::show_state.refresh_period, hz, s.m->vga.attr(0x11)});
    }
  } sampler{&p.m, {}, {}};
  sampler.every.start(p.m.sched, vpc::kNsPerSecond / 4, vpc::kNsPerSecond, 4, &Sampler::on, &sampler);
  if (refresh_fails)  // the key that the warning waits for
    p.m.sched.at(2 * vpc::kNsPerSecond, [](void* ctx) { static_cast<vpc::Machine*>(ctx)->keyboard.push(0x3920); },
                 &p.m);
  p.run(150 * vpc::kNsPerSecond);
  sampler.every.stop(p.m.sched);
  ClockRun r;
  r.samples = sampler.samples;
  r.section_start.assign(18, -1.0);
  for (const std::string& line : p.m.log.lines()) {
    const auto e = parse_log(line + "\n");
    if (e.size() != 1 || e[0].name != "section") continue;
    const int n = std::stoi(e[0].fields[0]);
    if (n <= 17) r.section_start[static_cast<std::size_t>(n)] = e[0].ms / 1000;
  }
  return r;
}

TEST(FrameClock, StoppedInTheFirstTwoSectionsThenOneTickPerRefreshMeasuredAfterEachModeChange) {
  // No frame ticks before section 3; from there one per display refresh (70 Hz in the 320x200
  // mode, 60 Hz in the 640x480 title section) with the period measured again after each mode
  // change; a display that cannot be followed gives a plain 70 Hz timer in every mode.
  for (const bool refresh_fails : {false, true}) {
    SCOPED_TRACE(refresh_fails ? "display cannot be followed" : "display followed");
    const ClockRun r = sample_frame_clock(refresh_fails);
    for (int n = 1; n <= 17; ++n) ASSERT_GT(r.section_start[static_cast<std::size_t>(n)], 0.0) << "section " << n;
    // The samples that lie inside section n, half a second clear of its ends.
    auto inside = [&](int n) {
      std::vector<ClockSample> in;
      for (const ClockSample& x : r.samples)
        if (x.s > r.section_start[static_cast<std::size_t>(n)] + 0.5 &&
            x.s < r.section_start[static_cast<std::size_t>(n) + 1] - 0.5)
          in.push_back(x);
      return in;
    };
    const struct {
      int section;
      double display_hz;  // the mode the script has set by then
    } sections[] = {{1, 70}, {2, 70}, {3, 70}, {12, 70}, {13, 70}, {14, 70}, {15, 60}, {16, 70}};
    for (const auto& e : sections) {
      SCOPED_TRACE("section " + std::to_string(e.section));
      const auto in = inside(e.section);
      ASSERT_GE(in.size(), 8u);
      const double hz = in.back().display_hz;
      EXPECT_NEAR(hz, e.display_hz, 0.5);
      const double rate = (static_cast<double>(in.back().tick) - in.front().tick) / (in.back().s - in.front().s);
      const double clock_hz = refresh_fails ? 70 : hz;
      EXPECT_NEAR(rate, e.section <= 2 ? 0 : clock_hz, 0.5);
      if (e.section >= 3) {
        EXPECT_NEAR(1193180.0 / in.back().period, clock_hz, 0.1);
      }
    }
    // The title section's border is colour 4.
    for (const ClockSample& x : inside(15)) ASSERT_EQ(x.overscan, 4) << x.s;
    // Section 13 starts the object scenes' clock from 0.
    for (const ClockSample& x : r.samples)
      if (x.s > r.section_start[13]) {
        EXPECT_LE(x.tick, static_cast<std::uint32_t>((x.s - r.section_start[13]) * 70.5) + 1);
        break;
      }
  }
}

TEST(StartUp, TheDeviceBannerAndLoadingMusicFollowTheSetUpScreen) {
  vpc::MachineConfig cfg;
  cfg.data_dir = kData.string();
  InProcess p(cfg);
  p.run(vpc::kNsPerSecond);
  const vpc::SoundDevice& d = vpc::sound_device;
  ASSERT_GE(d.card_type, 1);
  ASSERT_LE(d.card_type, d.card_count);
  char ports[64];
  std::snprintf(ports, sizeof ports, ", using port %X, IRQ %d and DMA %d\n", d.port, d.irq, d.dma);
  const std::string banner =
      std::string("Using ") + d.id_text + "\n" + d.card_names[d.card_type - 1] + ports + "Loading music\n";
  ASSERT_GE(p.out.size(), banner.size());
  EXPECT_EQ(p.out.substr(p.out.size() - banner.size()), banner) << p.out;
  // Text mode for the banner, then the 320x200 mode before the show's first section.
  std::vector<std::string> firsts;
  for (const std::string& line : p.m.log.lines()) {
    const auto e = parse_log(line + "\n");
    if (e.size() == 1 && (e[0].name == "mode" || e[0].name == "section")) firsts.push_back(line.substr(line.find('\t') + 1));
    if (firsts.size() == 3) break;
  }
  EXPECT_EQ(firsts, (std::vector<std::string>{"mode\t3", "mode\t13", "section\t1\t0\t0"}));
}

}  // namespace
