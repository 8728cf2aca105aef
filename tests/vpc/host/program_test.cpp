// The built programs end to end: bad command lines, help and version, closed standard streams,
// outputs that collide, repeatable headless output (frames, WAV, log byte for byte), the exact
// WAV length, the ways a run can end, and the fall-back to headless where there is no display. vpccheck runs the machine self-test under the same shell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vpc/host/screen_text.h"
#include "tests/vpc/host/test_files.h"
#include "tests/vpc/host/run_files.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

using vpc::host::testing::slurp;
using vpc::host::testing::temp_dir;
using vpc::host::testing::run_in;
using vpc::host::testing::tree;

// Runs build/<program> with the arguments (a shell fragment) and an optional environment prefix.
Result run(const std::string& program, const std::string& args, const std::string& env = "") {
  static int n = 0;
  const fs::path dir = temp_dir("run" + std::to_string(++n));
  const std::string cmd = env + " '" + std::string(SHOWS_BINARY_DIR) + "/" + program + "' " + args + " >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
  const int raw = std::system(cmd.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  return r;
}

int lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(Programs, BadCommandLinesGiveOneLineAndStatus2) {
  // More DOS environment than one environment block holds, in one variable or in many.
  std::string many_vars = "--headless --seconds 1";
  for (int i = 0; i < 3000; ++i) many_vars += " --env VARIABLE" + std::to_string(i) + "=0123456789";
  const struct {
    const char* program;
    std::string args;
  } cases[] = {
      {"xmshow", "--bogus"},
      {"xmshow", "--seconds -3"},
      {"xmshow", "--seconds"},
      {"xmshow", "--frame-every 0 --frames x"},
      {"xmshow", "--headless --frames -"},
      {"xmshow", "--scale 99"},
      {"xmshow", "--keys 1:nokey"},
      {"xmshow", "--setup maybe"},
      {"xmshow", "--setup"},
      {"xmshow", "--card gus"},
      {"xmshow", "--data /nonexistent/dir --headless"},
      {"xmshow", "--headless --wav /nonexistent/dir/a.wav"},
      // A line break or a tab in a name is a space in the message, which stays one line.
      {"xmshow", "--headless --wav 'no\ndir/x.wav'"},
      {"xmshow", "--headless --log 'no\tdir/x.log\r'"},
      {"modshow", "--data 'no\n\tdata'"},
      {"modshow", "--env NOEQUALS"},
      {"modshow", "--env =x"},
      {"modshow", "--card ''"},
      {"modshow", "--setup auto"},
      {"modshow", "extra"},
      {"modshow", "--headless --seconds 1 --env X=" + std::string(40000, 'x')},
      {"modshow", many_vars},
  };
  for (const auto& c : cases) {
    const Result r = run(c.program, c.args);
    const std::string what = std::string(c.program) + " " + c.args.substr(0, 80);
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(lines(r.err), 1) << what << ": " << r.err;
    EXPECT_EQ(r.err.rfind(std::string(c.program) + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Where the data directory is wrong, one line says how: a --data that is missing or is a file,
// or no data directory beside a program started without --data (a copy of it elsewhere).
TEST(Programs, DataDirectoryMessages) {
  Result r = run("xmshow", "--headless --data /nonexistent/dir");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "xmshow: data directory '/nonexistent/dir' does not exist\n");
  const fs::path dir = temp_dir("data_dirs");
  std::ofstream(dir / "a_file") << "x";
  r = run("modshow", "--headless --data '" + (dir / "a_file").string() + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "modshow: data directory '" + (dir / "a_file").string() + "' is not a directory\n");

  fs::copy_file(fs::path(SHOWS_BINARY_DIR) / "xmshow", dir / "xmshow");
  const int raw = std::system(("'" + (dir / "xmshow").string() + "' --headless --seconds 1 >'" + (dir / "out").string() +
                               "' 2>'" + (dir / "err").string() + "'").c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(slurp(dir / "err"), "xmshow: the data directory " + (dir / "data" / "xmshow").string() +
                                    " does not exist (build the data, or give one with --data DIR)\n");
  EXPECT_EQ(slurp(dir / "out"), "");
}

TEST(Programs, HelpAndVersion) {
  Result r = run("xmshow", "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "xmshow 0.1.0\n");
  r = run("modshow", "--version");
  EXPECT_EQ(r.out, "modshow 0.1.0\n");
  r = run("xmshow", "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--setup auto|ask"), std::string::npos);
  EXPECT_NE(r.out.find("--frame-every"), std::string::npos);
  r = run("modshow", "--help");
  EXPECT_NE(r.out.find("--card NAME"), std::string::npos);
  EXPECT_NE(r.out.find("none (the default; the music comes from the PC speaker), speaker, dac, gus, sb or sbpro"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--env NAME=VALUE"), std::string::npos);
  // Text that cannot reach the standard output: tests/tools/trace_tools_test.cpp, for every program.
}

// Everything a headless run wrote into dir: file name -> contents.
std::vector<std::pair<std::string, std::string>> outputs(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.emplace_back(fs::relative(e.path(), dir).string(), slurp(e.path()));
  std::sort(files.begin(), files.end());
  return files;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// The same file names with the same contents, byte for byte.
void expect_same_files(const Files& files, const Files& expected) {
  EXPECT_EQ(files.size(), expected.size());
  for (std::size_t k = 0; k < std::min(files.size(), expected.size()); ++k) {
    EXPECT_EQ(files[k].first, expected[k].first);
    EXPECT_TRUE(files[k].second == expected[k].second) << files[k].first << " differs";
  }
}

// Two headless runs of a program with the same options: every output file, byte for byte.
std::vector<std::pair<std::string, std::string>> run_twice(const char* program, const std::string& extra) {
  std::vector<std::pair<std::string, std::string>> first;
  for (int i = 0; i < 2; ++i) {
    const fs::path dir = temp_dir(std::string(program) + "_det" + std::to_string(i));
    const std::string d = dir.string();
    const Result r = run(program, "--headless --seconds 2.5 --frames '" + d + "/frames' --frame-every 16 --wav '" +
                                      d + "/sound.wav' --log '" + d + "/events.log' " + extra);
    EXPECT_EQ(r.status, 0) << program << ": " << r.err;
    auto files = outputs(dir);
    if (i == 0) {
      first = std::move(files);
      continue;
    }
    SCOPED_TRACE(program);
    expect_same_files(files, first);
  }
  return first;
}

int count_frames(const std::vector<std::pair<std::string, std::string>>& files) {
  int pngs = 0;
  for (const auto& [name, data] : files) pngs += name.rfind("frames/frame_", 0) == 0;
  return pngs;
}

TEST(Programs, HeadlessSelfTestRunsAreRepeatableByteForByte) {
  const auto files = run_twice("vpccheck", "--keys 1:a,2:space");
  // 2.5 s at 70 Hz is 175 retraces: every 16th is at least ten frames.
  EXPECT_GE(count_frames(files), 10);
  // The log has the mode set, the key presses and ends with the exit status.
  const auto log = std::find_if(files.begin(), files.end(), [](auto& f) { return f.first == "events.log"; });
  ASSERT_NE(log, files.end());
  EXPECT_NE(log->second.find("\tmode\t13\n"), std::string::npos) << log->second;
  EXPECT_NE(log->second.find("1000.000\tkey\t1E61\n"), std::string::npos) << log->second;
  EXPECT_NE(log->second.find("2000.000\tkey\t3920\n"), std::string::npos) << log->second;
  EXPECT_TRUE(log->second.ends_with("2500.000\texit\t0\n")) << log->second;

  // The frame index: a header, then one line per PNG, the text-mode frame before the mode set
  // and the 320x200 ones after it, each captured at the end of its active display.
  const auto index = std::find_if(files.begin(), files.end(), [](auto& f) { return f.first == "frames/frames.tsv"; });
  ASSERT_NE(index, files.end());
  std::istringstream in(index->second);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "retrace\ttime_ms\twidth\theight\trefresh_hz");
  int rows = 0;
  double last_ms = -1;
  unsigned long long last_retrace = 0;
  int last_w = 0;
  while (std::getline(in, line)) {
    unsigned long long retrace = 0;
    double ms = 0, hz = 0;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%llu\t%lf\t%d\t%d\t%lf", &retrace, &ms, &w, &h, &hz), 5) << line;
    EXPECT_EQ(retrace % 16, 0u) << line;
    EXPECT_GT(ms, last_ms) << line;
    // In one mode the captures lie whole frame periods apart.
    if (w == last_w) {
      EXPECT_NEAR(ms - last_ms, static_cast<double>(retrace - last_retrace) * 1000.0 / hz, 0.0011) << line;
    }
    last_ms = ms;
    last_retrace = retrace;
    last_w = w;
    EXPECT_TRUE((w == 720 && h == 400) || (w == 320 && h == 200)) << line;
    EXPECT_NEAR(hz, w == 720 ? 70.087 : 70.086, 0.001) << line;
    ++rows;
  }
  EXPECT_EQ(rows, count_frames(files));
}

TEST(Programs, HeadlessShowRunsAreRepeatableByteForByte) {
  for (const char* program : {"xmshow", "modshow"}) {
    const auto files = run_twice(program, "");
    EXPECT_GE(files.size(), 2u) << program;
  }
}

TEST(Programs, WavHoldsExactlyTheFramesOfTheRun) {
  const fs::path dir = temp_dir("wavlen");
  const Result r = run("vpccheck", "--headless --seconds 1.2345678 --wav '" + (dir / "a.wav").string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // floor(1.2345678 * 48000) = 59259 frames of 4 bytes after the 44-byte header.
  EXPECT_EQ(fs::file_size(dir / "a.wav"), 44u + 59259u * 4u);
}

TEST(Programs, NoDisplayFallsBackToHeadlessWithAMessage) {
  const Result r = run("vpccheck", "--seconds 1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines(r.err), 1) << r.err;
  EXPECT_EQ(r.err.rfind("vpccheck: no ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
}

TEST(Programs, WindowOpensUnderAVirtualDisplay) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // SDL's dummy sound driver stands in for a sound card and still paces the run.
  const Result r = run("vpccheck", "--seconds 0.5 --scale 1", "SDL_AUDIODRIVER=dummy xvfb-run -a");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
}

// A headless xmshow run whose key script drives the sound set-up screen: the menu is in the
// frames while it waits, the keys choose the rate, and the banner that follows is in the
// frames as text. Asked for without keys, the set-up screen's wait is a machine fault, whose
// message the log's exit line gives too.
TEST(Programs, KeyScriptDrivesTheSetUpScreenAndTheBannerIsInTheFrames) {
  const fs::path dir = temp_dir("setup_keys");
  const Result r = run("xmshow", "--headless --seconds 1 --keys 0.3:down,0.4:right,0.5:enter --frames '" +
                                     (dir / "f").string() + "' --frame-every 5");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Sound set-up: Virtual PC audio bus, 44100 Hz\n", 0), 0u) << r.out;
  // Frame 20 (0.29 s): the menu with the Output line chosen.
  const auto menu = vpc::host::testing::read_png((dir / "f/frame_000020.png").string());
  EXPECT_NE(vpc::host::testing::text_row(menu, 8).find("Sound set-up"), std::string::npos);
  EXPECT_NE(vpc::host::testing::text_row(menu, 11).find("Output:       Virtual PC audio bus"), std::string::npos)
      << vpc::host::testing::text_row(menu, 11);
  EXPECT_NE(vpc::host::testing::text_row(menu, 13).find("Mixing rate:  48000 Hz"), std::string::npos)
      << vpc::host::testing::text_row(menu, 13);
  // Frame 40 (0.57 s): the banner in text mode.
  const auto banner = vpc::host::testing::read_png((dir / "f/frame_000040.png").string());
  EXPECT_EQ(vpc::host::testing::text_row(banner, 0), "Using vpc sound kit: XM player on libopenmpt");
  EXPECT_EQ(vpc::host::testing::text_row(banner, 1), "Virtual PC audio bus, 16-bit stereo, using port 0, IRQ 0 and DMA -1");
  EXPECT_EQ(vpc::host::testing::text_row(banner, 2), "Loading music");

  const Result stuck = run("xmshow", "--headless --setup ask --log '" + (dir / "stuck.log").string() + "'");
  EXPECT_EQ(stuck.status, 3);
  EXPECT_EQ(stuck.err, "xmshow: the program waits for a key, but no more keys will come\n");
  const std::string log = slurp(dir / "stuck.log");
  EXPECT_TRUE(log.ends_with("\texit\t3\tthe program waits for a key, but no more keys will come\n")) << log;
}

// The samples of a WAV file as a reader takes them: RIFF/WAVE, 16-bit stereo PCM at 48 kHz, and
// the number of data bytes its header states (bytes past them are not part of the sound).
std::string wav_samples(const std::string& bytes) {
  const vpc::host::testing::WavHeader h = vpc::host::testing::header_of(bytes);
  EXPECT_TRUE(h.valid);
  EXPECT_EQ(h.riff, 36 + std::uint64_t{h.data});
  EXPECT_LE(44u + h.data, bytes.size());
  return h.valid ? bytes.substr(44, h.data) : "";
}

// The lines of a log with a virtual time (ms) before `ms`.
std::string log_before(const std::string& log, double ms) {
  std::istringstream in(log);
  std::string out, line;
  while (std::getline(in, line))
    if (std::stod(line) < ms) out += line + "\n";
  return out;
}

constexpr std::size_t kWavSecond = 48000 * 4;

struct Ended {
  int raw = 0;  // the wait status
  std::string wav, log;
};

// A headless xmshow run (of up to `seconds`) with a WAV and a log, its standard output a pipe;
// once its WAV holds more than three seconds of sound, `sig` is sent (0: none). With
// `close_stdout` the pipe's reader has gone before the run starts.
Ended run_and_end(const std::string& name, const char* seconds, int sig, bool close_stdout) {
  const fs::path dir = temp_dir(name);
  const std::string wav = (dir / "a.wav").string(), log = (dir / "a.log").string();
  const std::string exe = std::string(SHOWS_BINARY_DIR) + "/xmshow";
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  if (close_stdout) close(out[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    // The stop signals as a terminal's program gets them, whatever this test was started with
    // (a program started with one ignored keeps it ignored).
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    dup2(out[1], 1);
    if (!close_stdout) close(out[0]);
    close(out[1]);
    execl(exe.c_str(), exe.c_str(), "--headless", "--seconds", seconds, "--wav", wav.c_str(), "--log", log.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  if (!close_stdout) {
    // Drain the program's text in the background of this test: a full pipe must not stall it.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
  }
  Ended e;
  bool ended = false;
  if (sig != 0) {
    // The run is well into its fourth second of sound, or has ended on its own; a run that gets
    // nowhere in a minute is ended outright.
    char sink[4096];
    std::error_code ec;
    const bool went_on = vpc::host::testing::eventually([&] {
      if (!close_stdout)
        while (read(out[0], sink, sizeof sink) > 0) {
        }
      ended = waitpid(pid, &e.raw, WNOHANG) == pid;
      return ended || (fs::file_size(wav, ec) >= 44 + 3 * kWavSecond + 8192 && !ec);
    });
    EXPECT_TRUE(went_on) << "the run got nowhere";
    if (!ended) kill(pid, went_on ? sig : SIGKILL);
  }
  if (!close_stdout) {
    fcntl(out[0], F_SETFL, 0);
    char sink[4096];
    while (read(out[0], sink, sizeof sink) > 0) {
    }
    close(out[0]);
  }
  if (!ended) {
    EXPECT_EQ(waitpid(pid, &e.raw, 0), pid);
  }
  e.wav = slurp(wav);
  e.log = slurp(log);
  return e;
}

// However a headless run ends, its WAV plays the run's samples up to its last second at least
// and its log holds the run's lines up to then: SIGINT, SIGTERM and SIGHUP finish the files
// (header for every sample written, the `exit` event) and end the program by the signal;
// SIGKILL leaves what the last once-a-second update wrote, whole lines and a header whose sizes
// match whole seconds of samples. The undisturbed run they are compared with is made afterwards,
// longer than any of them, so that it does not matter how late a signal lands.
TEST(Programs, EveryWayOfEndingLeavesPlayableFiles) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  std::vector<Ended> stopped;
  std::size_t longest = 0;
  for (const int sig : signals) {
    stopped.push_back(run_and_end("end" + std::to_string(sig), "600", sig, false));
    longest = std::max(longest, stopped.back().wav.size());
  }
  const std::string seconds = std::to_string(longest / kWavSecond + 1);
  const Ended whole = run_and_end("end_ref", seconds.c_str(), 0, false);
  ASSERT_TRUE(WIFEXITED(whole.raw) && WEXITSTATUS(whole.raw) == 0);
  const std::string ref_samples = wav_samples(whole.wav);
  ASSERT_EQ(ref_samples.size(), std::stoul(seconds) * kWavSecond);
  for (std::size_t i = 0; i < stopped.size(); ++i) {
    const int sig = signals[i];
    const Ended& e = stopped[i];
    SCOPED_TRACE(strsignal(sig));
    ASSERT_TRUE(WIFSIGNALED(e.raw)) << "exit status " << WEXITSTATUS(e.raw);
    EXPECT_EQ(WTERMSIG(e.raw), sig);
    const std::string samples = wav_samples(e.wav);
    ASSERT_GE(samples.size(), 3 * kWavSecond);
    EXPECT_TRUE(samples == ref_samples.substr(0, samples.size()));
    const double at = static_cast<double>(samples.size() / kWavSecond);
    EXPECT_EQ(log_before(e.log, at * 1000), log_before(whole.log, at * 1000));
    if (sig == SIGKILL) {
      EXPECT_EQ(samples.size() % kWavSecond, 0u);
      EXPECT_TRUE(e.log.ends_with("\n"));
      EXPECT_TRUE(whole.log.starts_with(e.log)) << e.log;
    } else {
      EXPECT_EQ(e.wav.size(), 44 + samples.size());
      EXPECT_TRUE(e.log.ends_with("\texit\t" + std::to_string(128 + sig) + "\n")) << e.log;
    }
  }
}

// A closed standard output (`xmshow --headless | head -1`) stops the copy of the program's text
// and nothing else: the run goes to its end and writes the same files as one whose output is read.
TEST(Programs, ClosedStandardOutputDoesNotEndTheRun) {
  const Ended read = run_and_end("stdout_read", "4", 0, false);
  const Ended closed = run_and_end("stdout_closed", "4", 0, true);
  ASSERT_TRUE(WIFEXITED(closed.raw)) << "ended by signal " << WTERMSIG(closed.raw);
  EXPECT_EQ(WEXITSTATUS(closed.raw), 0);
  EXPECT_EQ(wav_samples(closed.wav).size(), 4 * kWavSecond);
  EXPECT_TRUE(closed.wav == read.wav);
  EXPECT_EQ(closed.log, read.log);
}

// A standard stream closed at the start (`xmshow >&-`) is no place for the first output the
// program opens: the program's text (standard output), the sound kit's error (standard error)
// would land in that file. The outputs are those of the same run with its streams open.
TEST(Programs, ClosedStandardStreamsNeverReachTheOutputs) {
  const struct {
    const char* streams;  // "out" and "err" files lie beside the run's directory
    const char* args;
    int status;
  } cases[] = {
      {">&- 2>../err </dev/null", "--setup auto --seconds 2 --wav a.wav --log a.log", 0},
      {">&- 2>../err </dev/null", "--setup auto --seconds 2 --log a.log", 0},
      {"<&- >&- 2>../err", "--setup auto --seconds 2 --frames f --frame-every 50 --wav a.wav --log a.log", 0},
      // No music in the data directory: the sound kit's error goes to standard error mid-run.
      {">../out 2>&- </dev/null", "--setup auto --data empty --wav a.wav --log a.log", 255},
      {"<&- >&- 2>&-", "--setup auto --data empty --frames f --wav a.wav --log a.log", 255},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.streams) + " " + c.args);
    Files files[2];
    for (const bool closed : {false, true}) {
      const fs::path dir = temp_dir("streams" + std::to_string(n) + (closed ? "c" : "o")) / "run";
      fs::create_directories(dir / "empty");
      const int status = run_in(dir, "xmshow", "--headless " + std::string(c.args),
                                closed ? c.streams : ">../out 2>../err </dev/null");
      EXPECT_EQ(status, c.status);
      files[closed] = outputs(dir);
    }
    ++n;
    EXPECT_GE(files[1].size(), 1u);
    expect_same_files(files[1], files[0]);
  }
}

// Outputs that would be one file, or would overwrite a file the program reads, are refused
// before any is opened: one line, status 2, and not a byte on disk changes.
TEST(Programs, CollidingOutputsAreRefusedAndNothingChanges) {
  const struct {
    const char* program;
    const char* args;
  } cases[] = {
      {"xmshow", "--wav keep.wav --log ./keep.wav"},
      {"xmshow", "--wav new.wav --log new.wav"},
      {"xmshow", "--wav /dev/stdout --log /dev/stdout"},
      {"xmshow", "--wav - --log -"},
      {"modshow", "--wav /dev/stdout --log -"},
      {"xmshow", "--log f/frames.tsv --frames f"},
      {"xmshow", "--wav f/frame_000000.png --frames f"},
      {"xmshow", "--wav new --frames new"},
      {"xmshow", "--wav xm/quendral.xm"},
      {"xmshow", "--log xmlink/new.log"},
      {"modshow", "--log mod/coplurd.mod"},
      {"modshow", "--frames mod"},
  };
  const fs::path dir = temp_dir("collisions");
  fs::copy(fs::path(SHOWS_BINARY_DIR) / "data/xmshow", dir / "xm");
  fs::copy(fs::path(SHOWS_BINARY_DIR) / "data/modshow", dir / "mod");
  fs::create_directory_symlink("xm", dir / "xmlink");
  fs::create_directory(dir / "f");
  std::ofstream(dir / "keep.wav") << "kept";
  std::ofstream(dir / "f/frames.tsv") << "index";
  std::ofstream(dir / "f/frame_000000.png") << "frame";
  const auto before = tree(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    const std::string data = std::string(c.program) == "xmshow" ? "xm" : "mod";
    const int status = run_in(dir, c.program, "--headless --seconds 1 --data " + data + " " + c.args,
                              ">../out 2>../err </dev/null");
    EXPECT_EQ(status, 2);
    const std::string err = slurp(dir / "../err");
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_EQ(err.rfind(std::string(c.program) + ": ", 0), 0u) << err;
    EXPECT_EQ(slurp(dir / "../out"), "");
    EXPECT_TRUE(tree(dir) == before);
  }
}

// An output on the file of standard error, or of both standard streams, has that file to
// itself: none of the program's text lands among its bytes, not even the message of a write that
// failed (a directory stands where a frame goes), and the log's exit line still gives the reason.
TEST(Programs, AnOutputOnTheFileOfStandardErrorGetsNoneOfTheProgramsText) {
  const struct {
    const char* program;
    const char* output;
    const char* streams;
    const char* file;  // what the output is, in the run's directory
  } cases[] = {
      {"xmshow", "--log /dev/stdout", ">run.txt 2>&1 </dev/null", "run.txt"},
      {"modshow", "--wav /dev/stdout --log a.log", ">snd.wav 2>&1 </dev/null", "snd.wav"},
      {"modshow", "--wav /dev/stderr --log a.log", ">/dev/null 2>w.wav </dev/null", "w.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.output + " " + c.streams);
    const fs::path dir = temp_dir("stderr_output");
    fs::create_directories(dir / "out/frame_000010.png");
    const int status =
        run_in(dir, c.program, "--headless --seconds 3 --frames out " + std::string(c.output), c.streams);
    EXPECT_EQ(status, 2);
    const std::string reason = "cannot write out/frame_000010.png: Is a directory";
    const std::string bytes = slurp(dir / c.file);
    EXPECT_EQ(bytes.find(c.program + std::string(": ")), std::string::npos) << "the program's text is in the output";
    if (std::string(c.output) == "--log /dev/stdout") {
      EXPECT_TRUE(bytes.starts_with("0.")) << bytes;
      EXPECT_TRUE(bytes.ends_with("\texit\t2\t" + reason + "\n")) << bytes;
    } else {
      vpc::host::testing::expect_exact_wav(bytes);
      EXPECT_TRUE(slurp(dir / "a.log").ends_with("\texit\t2\t" + reason + "\n"));
    }
  }
}

// `-` as --wav or --log is the standard output, as /dev/stdout is: through a pipe, the WAV is the
// one `--wav FILE` writes, as a stream (its sizes 0xFFFFFFFF), and on a file byte for byte; the
// log is the one `--log FILE` writes; and none of the program's text, which otherwise goes to
// the standard output, is among their bytes. `./-` is a file named `-`, and the program's text
// goes to the standard output as in any run.
TEST(Programs, ADashNamesTheStandardOutput) {
  const struct {
    const char* program;
    const char* option;
    const char* name;
    const char* to;       // where the standard output goes: "| cat" (a pipe) or "" (a file)
    const char* landing;  // the file in the run's directory that holds the output
  } cases[] = {
      {"xmshow", "--wav", "-", "| cat", "stdout"},
      {"xmshow", "--wav", "-", "", "stdout"},
      {"modshow", "--wav", "-", "| cat", "stdout"},
      {"xmshow", "--log", "-", "| cat", "stdout"},
      {"xmshow", "--wav", "./-", "| cat", "-"},
      {"xmshow", "--log", "./-", "", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option + " " + c.name + " " + c.to);
    const fs::path dir = temp_dir("dash");
    // The standard output goes into the file `stdout`, through a pipe where `to` says so; the
    // program's status into `status`.
    const auto run_here = [&](const std::string& output) {
      const std::string cmd = "cd '" + dir.string() + "' && { '" + std::string(SHOWS_BINARY_DIR) + "/" + c.program +
                              "' --headless --seconds 2 " + c.option + " " + output +
                              " 2>err </dev/null; echo $? >status; } " + c.to + " >stdout";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      EXPECT_EQ(slurp(dir / "status"), "0\n") << slurp(dir / "err");
    };
    run_here("ref");
    const std::string ref = slurp(dir / "ref"), text = slurp(dir / "stdout");
    fs::remove(dir / "ref");
    run_here(c.name);
    ASSERT_FALSE(fs::exists(dir / "ref"));
    std::string expected = ref;
    if (std::string(c.option) == "--wav") {
      EXPECT_TRUE(vpc::host::testing::header_of(ref).valid);
    }
    if (std::string(c.option) == "--wav" && *c.to != '\0' && std::string(c.landing) == "stdout") {
      expected.replace(4, 4, 4, '\xff');
      expected.replace(40, 4, 4, '\xff');
    }
    EXPECT_TRUE(slurp(dir / c.landing) == expected) << c.landing << " holds " << slurp(dir / c.landing).size()
                                                    << " bytes, not the " << expected.size() << " expected";
    if (std::string(c.landing) == "stdout") {
      EXPECT_FALSE(fs::exists(dir / "-"));
    } else {
      EXPECT_NE(text, "");
      EXPECT_EQ(slurp(dir / "stdout"), text);
    }
  }
}

}  // namespace
