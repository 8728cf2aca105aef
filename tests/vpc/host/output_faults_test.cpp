// What a run does to its files when writing them goes wrong or is cut short: a write that fails
// ends the run at once, with one line and status 2, the reason at the end of the log and no
// partly written frame left; after a failed write of the log only its exit line follows; a stop
// before the run has begun changes nothing; a run waiting for its fifo's reader holds its other
// outputs; a WAV on a pipe or a fifo is a stream readers take; a stop signal cuts a stream
// whose reader takes nothing, the standard output and error among them, within a moment, but
// waits for one that reads; a standard stream that an output takes over gets none of the
// program's text from then on; and the WAV writer stops at the format's size limit with an
// exact header.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/vpc/host/screen_text.h"
#include "tests/vpc/host/test_files.h"
#include "tests/vpc/host/run_files.h"
#include "vpc/core/event_log.h"
#include "vpc/host/log_writer.h"
#include "vpc/host/wav_writer.h"

namespace vpc::host {
namespace {

namespace fs = std::filesystem;

using testing::eventually;
using testing::expect_exact_wav;
using testing::header_of;
using testing::slurp;
using testing::WavHeader;
using testing::temp_dir;

const std::string kXmshow = std::string(SHOWS_BINARY_DIR) + "/xmshow";
constexpr std::uint64_t kSecondBytes = 48000 * 4;
using testing::kIndexHeader;

// A program run as a child process: its standard error goes to a file, its standard output to
// `out` (a descriptor of the test's, or /dev/null).
struct Child {
  pid_t pid = -1;
  fs::path err;
  std::string errors() const { return slurp(err); }
  int wait() const {
    int raw = 0;
    EXPECT_EQ(waitpid(pid, &raw, 0), pid);
    return raw;
  }
};

// The stop signals and SIGXFSZ reach it with their default actions (whatever the test's own
// parent ignores), but those in `ignored`, which it is started with ignored (as `nohup` starts a
// program with SIGHUP ignored). A `file_size_limit` in bytes is its RLIMIT_FSIZE (`ulimit -f`).
Child start(const std::vector<std::string>& argv, const fs::path& err, int out = -1,
            std::initializer_list<int> ignored = {}, rlim_t file_size_limit = 0) {
  Child c;
  c.err = err;
  c.pid = fork();
  if (c.pid == 0) {
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) signal(s, SIG_DFL);
    for (const int s : ignored) signal(s, SIG_IGN);
    if (file_size_limit > 0) {
      const rlimit limit{file_size_limit, file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int o = out >= 0 ? out : open("/dev/null", O_WRONLY);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return c;
}

// The lines of frames.tsv after its header, each with its PNG: every PNG of the directory is
// listed, reads back whole, and every listed frame has its PNG.
void expect_frames_match_their_index(const fs::path& dir) {
  testing::expect_index_lists_the_frames_on_disk(dir);
  for (const std::string& name : testing::listed_frames(dir))
    EXPECT_GT(testing::read_png((dir / name).string()).width, 0) << name << " does not read back";
}

// A run ends at the first write that fails, whatever the output and the reason: one line naming
// the file and the reason, status 2, the log (where it can be written) ending with the status
// and that line, the WAV's header matching what reached the disk, and every frame file whole
// and listed. The runs ask for 30 s; each fault comes within the first few.
TEST(OutputFaults, AFailedWriteEndsTheRunWithOneLineAndTheReasonInTheLog) {
  const struct {
    const char* what;
    int file_size_limit;  // in 512-byte blocks (a shell's `ulimit -f`); 0: none
    const char* wav;      // "W": a file of the test
    const char* log;
    const char* frames;   // "F": a directory of the test
    const char* failing;  // the file the message names, "F/" for any file of the frame directory
    const char* reason;
    bool log_has_reason;
    const char* planted_directory = "";  // a directory standing where a frame file goes
  } cases[] = {
      {"a WAV larger than the process may write", 2000, "W", "L", "", "W", "File too large", true},
      {"a WAV with a tab and a line break in its name", 2000, "Wn", "L", "", "Wn", "File too large", true},
      {"a log on a full device", 0, "W", "/dev/full", "", "/dev/full", "No space left on device", false},
      {"a frame larger than the process may write", 16, "", "L", "F", "F/", "File too large", true},
      {"a frame whose path is a directory", 0, "W", "L", "F", "F/frame_000000.png", "Is a directory", true,
       "F/frame_000000.png"},
      {"a directory at a frame's temporary name", 0, "W", "L", "F", "F/.frame_000000.png.part", "File exists", true,
       "F/.frame_000000.png.part"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = temp_dir("fail");
    const auto path = [&](const char* p) {
      const std::string s = p;
      if (s == "W") return (dir / "a.wav").string();
      if (s == "Wn") return (dir / "a\tb\nc.wav").string();
      if (s == "L") return (dir / "a.log").string();
      if (s.rfind("F", 0) == 0) return (dir / "frames").string() + s.substr(1);
      return s;
    };
    const bool frame_is_directory = *c.planted_directory != 0;
    if (frame_is_directory) fs::create_directories(path(c.planted_directory));
    // The program is started with SIGXFSZ at its default action, which would end it outright at
    // the first write past the limit: it has to take the signal out of the way itself.
    std::vector<std::string> argv{kXmshow, "--headless", "--seconds", "30"};
    if (*c.wav) argv.insert(argv.end(), {"--wav", path(c.wav)});
    if (*c.log) argv.insert(argv.end(), {"--log", path(c.log)});
    if (*c.frames) argv.insert(argv.end(), {"--frames", path(c.frames)});
    const Child child = start(argv, dir / "err", -1, {}, rlim_t{512} * static_cast<rlim_t>(c.file_size_limit));
    const int raw = child.wait();
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 2);

    // "xmshow: cannot write|create FILE: reason", one line.
    const std::string err = child.errors();
    ASSERT_EQ(err.rfind("xmshow: cannot ", 0), 0u) << err;
    EXPECT_TRUE(err.ends_with(std::string(": ") + c.reason + "\n")) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    const std::string message = err.substr(8, err.size() - 9);
    const std::size_t name_at = message.find(' ', 7) + 1;
    const std::string failing = message.substr(name_at, message.size() - name_at - std::strlen(c.reason) - 2);
    // A tab or a line break in the name is a space, in the message as in the log.
    EXPECT_EQ(failing.rfind(EventLog::field(path(c.failing)), 0), 0u) << err;

    if (c.log_has_reason) {
      const std::string log = slurp(dir / "a.log");
      EXPECT_TRUE(log.ends_with("\texit\t2\t" + message + "\n")) << log;
      std::istringstream lines(log);
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && line.find('\t') != std::string::npos)
            << "not a line of the log: " << line;
      EXPECT_LT(std::stod(log.substr(log.rfind('\n', log.size() - 2) + 1)), 10000) << "the run did not end at the fault";
    }
    if (*c.wav) {
      const std::string wav = slurp(path(c.wav));
      expect_exact_wav(wav);
      EXPECT_LT(wav.size(), 10 * kSecondBytes) << "the run did not end at the fault";
    }
    if (*c.frames) {
      if (frame_is_directory) {
        fs::remove(failing);
      } else {
        EXPECT_FALSE(fs::exists(failing)) << "the partly written frame is left behind";
      }
      expect_frames_match_their_index(dir / "frames");
    }
  }
}

// The child's standard error is `line`; under a file size limit of `limit` bytes it is a file
// the child cannot write past the limit either.
void expect_said(const Child& child, rlim_t limit, const std::string& line) {
  EXPECT_EQ(child.errors(), limit == 0 || limit >= line.size() ? line : line.substr(0, limit));
}

// The log's last lines, the exit line among them, are written as the run ends: a write that
// fails there fails the run like any other (status 2 and one line), and the exit line alone,
// with that status and reason, goes where the log can still take a line. The runs are shorter
// than the second after which the log is first written, so that the last write is its first.
TEST(OutputFaults, AFailedLastWriteOfTheLogEndsTheRunWithStatus2) {
  const fs::path dir = temp_dir("last_write");
  const std::string log = (dir / "a.log").string();
  const Child whole = start({kXmshow, "--headless", "--seconds", "0.5", "--log", log}, dir / "err");
  ASSERT_EQ(whole.wait(), 0) << whole.errors();
  const auto whole_size = static_cast<rlim_t>(fs::file_size(log));
  const std::string exit_line = "500.000\texit\t2\tcannot write " + log + ": File too large\n";
  ASSERT_LT(exit_line.size(), whole_size - 1) << "the exit line alone would not fit either";
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);  // a reader that has gone, as in `| true`

  const struct {
    const char* what;
    std::string log;
    int out;
    rlim_t file_size_limit;  // in bytes
    const char* reason;
    bool log_has_exit_line;
  } cases[] = {
      {"a log on a full device", "/dev/full", -1, 0, "No space left on device", false},
      {"a log on a pipe whose reader has gone", "/dev/stdout", pipe_fds[1], 0, "Broken pipe", false},
      {"a log a byte longer than the process may write", log, -1, whole_size - 1, "File too large", true},
      {"a log with no room for a line", log, -1, 10, "File too large", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    const Child child = start({kXmshow, "--headless", "--seconds", "0.5", "--log", c.log}, dir / "err", c.out, {},
                              c.file_size_limit);
    const int raw = child.wait();
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    const std::string message = "cannot write " + c.log + ": " + c.reason;
    expect_said(child, c.file_size_limit, "xmshow: " + message + "\n");
    if (c.log == log) {
      EXPECT_EQ(slurp(log), c.log_has_exit_line ? exit_line : "");
    }
  }
  close(pipe_fds[1]);
}

// Once every output is held the run has begun, and each is emptied before any gets its header: a
// header that cannot be written then ends the run at once (status 2, one line) with every
// output emptied, the log ending with its exit line where it can take one, and no earlier run's
// text left beside this run's. That holds for the outputs the run makes as for those that stood
// there: the WAV fails on the full device, or past a file size limit that the frame index's
// header just fits in, or the WAV or the index, made new, past a limit their header does not
// fit in, beside an earlier run's log.
TEST(OutputFaults, AHeaderThatCannotBeWrittenEndsTheRunWithEveryOutputEmptied) {
  const struct {
    const char* what;
    bool new_outputs;        // the frame directory and the WAV are not there before the run
    bool wav_on_full_device;
    bool frames;
    rlim_t file_size_limit;  // in bytes
    const char* failing;     // the output whose header fails ("W": the WAV)
    const char* reason;
  } cases[] = {
      {"a WAV on a full device", false, true, true, 0, "W", "No space left on device"},
      {"a file size limit just past the index's header", false, false, true, kIndexHeader.size() + 1, "W",
       "File too large"},
      {"a new WAV with room for a byte", true, false, false, 1, "W", "File too large"},
      {"a new WAV whose header does not fit", true, false, false, 43, "W", "File too large"},
      {"a new index whose header does not fit", true, false, true, 39, "F/frames.tsv", "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = temp_dir("start_fails");
    if (!c.new_outputs) {
      fs::create_directories(dir / "F");
      std::ofstream(dir / "F/frames.tsv") << kIndexHeader << "1\t16.683\t320\t200\t70.086\n";
      std::ofstream(dir / "a.wav") << "an earlier run's WAV";
    }
    std::ofstream(dir / "a.log") << "0.000\tmode\t3\n1000.000\texit\t0\n";
    const std::string wav = c.wav_on_full_device ? "/dev/full" : (dir / "a.wav").string();
    std::vector<std::string> args{kXmshow, "--headless", "--seconds", "1", "--wav", wav, "--log", (dir / "a.log").string()};
    if (c.frames) args.insert(args.end(), {"--frames", (dir / "F").string()});
    const Child child = start(args, dir / "err", -1, {}, c.file_size_limit);
    const int raw = child.wait();
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    const std::string failing = std::string(c.failing) == "W" ? wav : (dir / c.failing).string();
    const std::string message = "cannot write " + failing + ": " + c.reason;
    expect_said(child, c.file_size_limit, "xmshow: " + message + "\n");
    if (c.frames) {
      EXPECT_EQ(slurp(dir / "F/frames.tsv"), std::string(c.failing) == "W" ? kIndexHeader : "");
    }
    if (!c.wav_on_full_device) {
      EXPECT_EQ(slurp(dir / "a.wav"), "");
    }
    const std::string log = slurp(dir / "a.log");
    if (c.file_size_limit > 0) {
      EXPECT_EQ(log, "") << "the exit line is longer than the limit";
    } else {
      EXPECT_TRUE(log.ends_with("\texit\t2\t" + message + "\n")) << log;
      EXPECT_EQ(log.find("exit\t0"), std::string::npos) << log;
    }
  }
}

// A stop signal while a fifo output waits for its reader: the outputs are not all held, so the
// run has not begun, and it changes nothing. SIGTERM ends the program by the signal with the
// files that were there as they were and what the run made taken away; SIGKILL leaves the
// files as they were too, and what the run made and held for the wait: its new files and
// frame directory, with an empty index, all empty.
TEST(OutputFaults, AStopBeforeTheRunBeginsChangesNothing) {
  for (const int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    const fs::path dir = temp_dir("early_stop");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::ofstream(dir / "a.log") << "0.000\tmode\t3\n1000.000\texit\t0\n";
    const bool wav_waits = sig == SIGTERM;
    const std::string wav = wav_waits ? fifo : (dir / "a.wav").string();
    const std::string log = wav_waits ? (dir / "a.log").string() : fifo;
    const auto before = testing::tree(dir);
    const Child child = start({kXmshow, "--headless", "--seconds", "5", "--frames", (dir / "frames").string(), "--wav",
                               wav, "--log", log, "--frame-every", "1"},
                              dir / "err");
    const std::string waiting = "xmshow: waiting for a reader on " + fifo + "\n";
    EXPECT_TRUE(eventually([&] { return child.errors() == waiting; })) << child.errors();
    kill(child.pid, sig);
    const int raw = child.wait();
    ASSERT_TRUE(WIFSIGNALED(raw));
    EXPECT_EQ(WTERMSIG(raw), sig);
    EXPECT_EQ(child.errors(), waiting);
    fs::remove(dir / "err");
    if (sig == SIGKILL) {
      for (const char* made : {"a.wav", "frames/frames.tsv"}) {
        EXPECT_TRUE(fs::is_regular_file(dir / made) && fs::is_empty(dir / made)) << made;
        fs::remove(dir / made);
      }
      EXPECT_TRUE(fs::is_empty(dir / "frames"));
      fs::remove(dir / "frames");
    }
    EXPECT_TRUE(testing::tree(dir) == before) << "the run changed the files";
  }
}

// The samples of a stream, the header that starts it checked: the sizes of a stream ("length
// unknown") and nothing but the sound after it.
std::string stream_samples(const std::string& bytes) {
  const WavHeader h = header_of(bytes);
  EXPECT_TRUE(h.valid);
  EXPECT_EQ(h.riff, 0xFFFFFFFFu);
  EXPECT_EQ(h.data, 0xFFFFFFFFu);
  return bytes.size() < 44 ? "" : bytes.substr(44);
}

std::string read_all(int fd) {
  std::string bytes;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;)
    if (n > 0) bytes.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  return bytes;
}

// A pipe or fifo filled up to its last byte, so that its reader takes nothing more: the test's
// end `fd` is left blocking again, as the program that inherits it found it.
void fill(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  ASSERT_EQ(fcntl(fd, F_SETFL, flags | O_NONBLOCK), 0);
  for (const std::size_t chunk : {std::size_t{4096}, std::size_t{1}}) {
    const std::string filler(chunk, 'x');
    while (write(fd, filler.data(), chunk) > 0) {
    }
  }
  ASSERT_EQ(fcntl(fd, F_SETFL, flags), 0);
}

// A run waiting for its fifo's reader is a run still going: its other outputs are held before
// the wait, so that a second run naming one of them, one that stood there or one the first run
// makes, is refused. Once the reader comes the first run plays to its end into them.
TEST(OutputFaults, ARunWaitingForItsReaderHoldsItsOtherOutputs) {
  for (const bool log_stands : {true, false}) {
    SCOPED_TRACE(log_stands ? "a log that stands" : "a new log");
    const fs::path dir = temp_dir("waiting_holds");
    const std::string fifo = (dir / "w.fifo").string(), log = (dir / "a.log").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    if (log_stands) std::ofstream(log) << "0.000\tmode\t3\n1000.000\texit\t0\n";
    const Child first = start({kXmshow, "--headless", "--seconds", "1", "--wav", fifo, "--log", log}, dir / "err");
    const std::string waiting = "xmshow: waiting for a reader on " + fifo + "\n";
    ASSERT_TRUE(eventually([&] { return first.errors() == waiting; })) << first.errors();
    const Child second = start({kXmshow, "--headless", "--seconds", "1", "--log", log}, dir / "err2");
    const int raw = second.wait();
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(second.errors(), "xmshow: " + log + " is in use by another process\n");
    const int r = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(r, 0);
    const std::string bytes = read_all(r);
    close(r);
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(bytes.size(), 44 + kSecondBytes);
    const std::string written = slurp(log);
    EXPECT_TRUE(written.ends_with("1000.000\texit\t0\n")) << written;
    EXPECT_NE(written.find("\tsection\t1\t"), std::string::npos) << "not the first run's log: " << written;
  }
}

// A program started with a stop signal ignored (`nohup` ignores SIGHUP, a shell's background
// job SIGINT) keeps it ignored: the signal, sent while the program waits for its fifo's reader,
// neither gives up the wait nor ends the run, which plays to its end with status 0.
TEST(OutputFaults, AStopSignalIgnoredAtTheStartStaysIgnored) {
  for (const int sig : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    const fs::path dir = temp_dir("ignored_stop");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const Child child = start({kXmshow, "--headless", "--seconds", "1", "--wav", fifo, "--log", (dir / "a.log").string()},
                              dir / "err", -1, {sig});
    const std::string waiting = "xmshow: waiting for a reader on " + fifo + "\n";
    EXPECT_TRUE(eventually([&] { return child.errors() == waiting; })) << child.errors();
    kill(child.pid, sig);
    const int r = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(r, 0);
    const std::string bytes = read_all(r);
    close(r);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(stream_samples(bytes).size(), kSecondBytes);
    EXPECT_TRUE(slurp(dir / "a.log").ends_with("\texit\t0\n"));
  }
}

// A WAV on the standard output's pipe, or on a fifo whose reader comes after the program has
// said that it waits for one: a stream with the sizes that stand for an unknown length, the
// same samples as the WAV file of the same run and nothing else (the program's own text, which
// goes to the standard output, is not mixed in), and status 0.
TEST(OutputFaults, AWavOnAPipeOrAFifoIsAStream) {
  const fs::path dir = temp_dir("stream");
  const Child file_run = start({kXmshow, "--headless", "--seconds", "2", "--wav", (dir / "a.wav").string()}, dir / "err0");
  ASSERT_EQ(file_run.wait(), 0) << file_run.errors();
  const std::string file_samples = slurp(dir / "a.wav").substr(44);
  ASSERT_EQ(file_samples.size(), 2 * kSecondBytes);

  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const Child piped = start({kXmshow, "--headless", "--seconds", "2", "--wav", "/dev/stdout"}, dir / "err1", p[1]);
  close(p[1]);
  const std::string from_pipe = read_all(p[0]);
  close(p[0]);
  EXPECT_EQ(piped.wait(), 0);
  EXPECT_EQ(piped.errors(), "");
  EXPECT_TRUE(stream_samples(from_pipe) == file_samples);

  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const Child to_fifo = start({kXmshow, "--headless", "--seconds", "2", "--wav", fifo}, dir / "err2");
  const std::string waiting = "xmshow: waiting for a reader on " + fifo + "\n";
  EXPECT_TRUE(eventually([&] { return to_fifo.errors() == waiting; })) << to_fifo.errors();
  const int r = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(r, 0);
  const std::string from_fifo = read_all(r);
  close(r);
  EXPECT_EQ(to_fifo.wait(), 0);
  EXPECT_EQ(to_fifo.errors(), waiting);
  EXPECT_TRUE(stream_samples(from_fifo) == file_samples);
}

// The kernel's name of where a process sleeps ("poll_schedule_timeout..." for a write that
// waits for a stream's reader).
std::string wait_channel(pid_t pid) { return slurp("/proc/" + std::to_string(pid) + "/wchan"); }

// True when the process `pid` waits for room in the pipe or fifo that the test's descriptor
// `fd` is an end of: it sleeps in poll(), and it holds a description of the stream of its own,
// opened non-blocking for writing, as the programs open every stream they write (those it
// inherited from the test are blocking, or open for reading).
bool waits_for_room(pid_t pid, int fd) {
  struct stat stream {};
  if (fstat(fd, &stream) != 0 || !wait_channel(pid).starts_with("poll")) return false;
  const fs::path proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(proc / "fd", ec)) {
    struct stat st {};
    if (stat(entry.path().c_str(), &st) != 0 || st.st_dev != stream.st_dev || st.st_ino != stream.st_ino) continue;
    std::istringstream info(slurp(proc / "fdinfo" / entry.path().filename()));
    for (std::string field; info >> field;) {
      if (field != "flags:") continue;
      unsigned long flags = 0;
      info >> std::oct >> flags;
      if ((flags & O_ACCMODE) == O_WRONLY && (flags & O_NONBLOCK) != 0) return true;
      break;
    }
  }
  return false;
}

// Waits until `c` waits for room in the stream of the test's descriptor `fd` (waits_for_room());
// a child that never gets there is killed, and false returned.
bool held_at_write(const Child& c, int fd) {
  if (eventually([&] { return waits_for_room(c.pid, fd); })) return true;
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  return false;
}

// The child's status once it ends; a child still running after a minute (a hang) is killed
// and the test fails.
int wait_guarded(const Child& c) {
  int raw = 0;
  if (eventually([&] { return waitpid(c.pid, &raw, WNOHANG) == c.pid; })) return raw;
  kill(c.pid, SIGKILL);
  waitpid(c.pid, &raw, 0);
  ADD_FAILURE() << "the program did not end";
  return raw;
}

// The longest a run may take to end after a stop signal while one or two of its streams take
// nothing: half a second's grace for each, and room for a loaded machine. A grace of a few
// seconds is past it.
constexpr std::chrono::milliseconds kStopToEnd{3000};
using SteadyClock = std::chrono::steady_clock;

// Sends the child SIGTERM: the time it was sent.
SteadyClock::time_point stop(const Child& c) {
  const SteadyClock::time_point at = SteadyClock::now();
  kill(c.pid, SIGTERM);
  return at;
}

// The child's status once it ends, which must be within kStopToEnd of the stop `stopped_at`.
int wait_after_stop(const Child& c, SteadyClock::time_point stopped_at) {
  const int raw = wait_guarded(c);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - stopped_at);
  EXPECT_LT(took, kStopToEnd) << "the run ended " << took.count() << " ms after the stop";
  return raw;
}

// The samples of `seconds` of the show, as a WAV file of the same run holds them.
std::string file_samples(const fs::path& dir, const char* seconds) {
  const Child c = start({kXmshow, "--headless", "--seconds", seconds, "--wav", (dir / "ref.wav").string()}, dir / "ref_err");
  EXPECT_EQ(c.wait(), 0) << c.errors();
  const std::string bytes = slurp(dir / "ref.wav");
  return bytes.size() < 44 ? "" : bytes.substr(44);
}

// The virtual time of a log's exit line, in ms, when the log ends with `exit STATUS`.
double exit_time_ms(const std::string& log, int status) {
  const std::string exit = "\texit\t" + std::to_string(status) + "\n";
  if (!log.ends_with(exit)) {
    ADD_FAILURE() << "the log does not end with exit " << status << ":\n" << log;
    return -1;
  }
  const std::size_t line = log.rfind('\n', log.size() - exit.size());
  return std::stod(log.substr(line == std::string::npos ? 0 : line + 1));
}

// A stream whose reader holds it open and takes nothing: a stop signal ends the run within a
// moment all the same, by the signal, with no message; the stream keeps the start of the sound
// that reached it, and the other outputs are finished (a log file ends with the exit line). A
// log on a stalled fifo as well is cut at the run's end, not waited for. A reader that takes a
// few bytes after the stop and then nothing more is cut half a second after its last bytes.
TEST(OutputFaults, AStopSignalCutsAStreamWhoseReaderTakesNothing) {
  const fs::path dir = temp_dir("stalled");
  const std::string reference = file_samples(dir, "1");
  const struct {
    const char* what;
    bool log_stalls;
    std::size_t read_after_stop;  // the bytes the reader takes after the stop, before it stalls
  } cases[] = {
      {"the log in a file", false, 0},
      {"the log on a stalled fifo", true, 0},
      {"a reader that takes 100 bytes after the stop", false, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string log = (dir / "a.log").string();
    int log_reader = -1;
    if (c.log_stalls) {
      // The test's end of the fifo is its reader, and it is full before the program comes.
      log = (dir / "log_fifo").string();
      fs::remove(log);
      ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
      log_reader = open(log.c_str(), O_RDWR | O_NONBLOCK);
      ASSERT_GE(log_reader, 0);
      fill(log_reader);
    }
    const Child child = start({kXmshow, "--headless", "--seconds", "600", "--wav", "/dev/stdout", "--log", log},
                              dir / "err", p[1]);
    close(p[1]);
    // The program is held once the pipe is full: it waits in poll() for room, and what the pipe
    // holds then is all the stream gets.
    ASSERT_TRUE(held_at_write(child, p[0])) << "the run never waited for room in its standard output";
    int queued = 0;
    ASSERT_EQ(ioctl(p[0], FIONREAD, &queued), 0);
    const auto stopped_at = stop(child);
    std::string bytes;
    if (c.read_after_stop > 0) {
      // Once the program has seen the stop and looked at the queue; too few bytes to make room
      // for a write.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      bytes.resize(c.read_after_stop);
      ASSERT_EQ(read(p[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    const int raw = wait_after_stop(child, stopped_at);
    ASSERT_TRUE(WIFSIGNALED(raw)) << child.errors();
    EXPECT_EQ(WTERMSIG(raw), SIGTERM);
    EXPECT_EQ(child.errors(), "");
    bytes += read_all(p[0]);
    close(p[0]);
    const std::string samples = stream_samples(bytes);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(queued));
    EXPECT_LE(samples.size(), reference.size());
    EXPECT_TRUE(reference.compare(0, samples.size(), samples) == 0) << "the stream is not the start of the sound";
    if (c.log_stalls) {
      close(log_reader);
    } else {
      exit_time_ms(slurp(log), 128 + SIGTERM);
    }
  }
}

// A reader that is slow but keeps reading is waited for however long it takes, a stop signal
// or not: the run ends by the signal with no write error, and every sample up to the exit
// line's time reached the reader, whole frames the same as the file's.
TEST(OutputFaults, AStopSignalLetsASlowReaderTakeEverything) {
  const fs::path dir = temp_dir("slow");
  const std::string reference = file_samples(dir, "4");
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const std::string log = (dir / "a.log").string();
  const Child child =
      start({kXmshow, "--headless", "--seconds", "600", "--wav", "/dev/stdout", "--log", log}, dir / "err", p[1]);
  close(p[1]);
  std::string bytes;
  bool stopped = false;
  char buf[4096];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0);
    bytes.append(buf, static_cast<std::size_t>(n));
    if (!stopped && bytes.size() >= 256 * 1024) {
      kill(child.pid, SIGTERM);
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(p[0]);
  const int raw = wait_guarded(child);
  ASSERT_TRUE(WIFSIGNALED(raw)) << child.errors();
  EXPECT_EQ(WTERMSIG(raw), SIGTERM);
  EXPECT_EQ(child.errors(), "");
  const double ms = exit_time_ms(slurp(log), 128 + SIGTERM);
  const std::string samples = stream_samples(bytes);
  EXPECT_EQ(samples.size(), static_cast<std::size_t>(ms * 48 * 4 + 0.5));
  ASSERT_LE(samples.size(), reference.size());
  EXPECT_TRUE(reference.compare(0, samples.size(), samples) == 0) << "the stream is not the sound";
}

// A stop signal after the run's exit line is composed, while the log's last lines wait for the
// reader of a full fifo. A reader that takes nothing: the write is cut rather than waited for,
// and since the exit line never reached the log, the stop ends the run: the program ends by the
// signal, with its WAV file complete. A reader that keeps reading, 512 bytes every 100 ms, more
// slowly than a pipe's page (4 KiB) in the half-second: the fifo (of one page) has room for no
// write until a whole page is read, yet the reader is taking bytes, so it gets every one; the
// exit line reached the log, and the program ends with the status the line gives.
TEST(OutputFaults, AStopSignalWhileTheLogsLastLinesWaitForTheirReader) {
  for (const bool reads : {false, true}) {
    SCOPED_TRACE(reads ? "a reader slower than a page in the grace" : "a reader that takes nothing");
    const fs::path dir = temp_dir(reads ? "late_stop_slow" : "late_stop");
    const std::string fifo = (dir / "log_fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    if (reads) {
      ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    }
    fill(reader);
    // The run writes no log line before its end (less than a second), so the one write that
    // waits is the last, after the exit line.
    const Child child = start(
        {kXmshow, "--headless", "--seconds", "0.5", "--wav", (dir / "a.wav").string(), "--log", fifo}, dir / "err");
    ASSERT_TRUE(held_at_write(child, reader)) << "the run never waited for room in its log's fifo";
    const auto stopped_at = stop(child);
    std::string bytes;
    int raw = 0;
    bool ended = false;
    for (int i = 0; reads && i < 200 && !ended; ++i) {
      char buf[512];
      const ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0) bytes.append(buf, static_cast<std::size_t>(n));
      ended = n <= 0 && waitpid(child.pid, &raw, WNOHANG) == child.pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) raw = reads ? wait_guarded(child) : wait_after_stop(child, stopped_at);
    close(reader);
    EXPECT_EQ(child.errors(), "");
    if (!reads) {
      ASSERT_TRUE(WIFSIGNALED(raw)) << "exited with " << WEXITSTATUS(raw);
      EXPECT_EQ(WTERMSIG(raw), SIGTERM);
      const std::string wav = slurp(dir / "a.wav");
      expect_exact_wav(wav);
      EXPECT_EQ(wav.size(), 44 + kSecondBytes / 2);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const std::size_t log_start = bytes.find_first_not_of('x');
    ASSERT_NE(log_start, std::string::npos) << "no line of the log reached the reader";
    EXPECT_EQ(log_start, 4096u);
    EXPECT_TRUE(bytes.ends_with("\texit\t0\n")) << bytes.substr(log_start);
  }
}

// The program's own text on a standard output or error whose reader takes nothing holds the run
// back, as an output's stream does: the run waits at its first text (the sound set-up's lines
// on the standard output; on standard error the wait for a fifo's reader said, why the run is
// refused, or the message of the failed write or the fault that ended it). A stop signal ends
// it all the same, within a moment: the text that cannot go is dropped and the program ends by
// the signal. A run going ends as at any stop, its log ending with the exit line early in the
// show and its WAV exact; a run whose message waits ends by the stop too, and its log's exit
// line says so, with the message's reason; so does a run whose log failed at its last lines,
// which is said after the exit line but where no exit line reached the log; a run that has not
// begun changes nothing.
TEST(OutputFaults, AStopSignalEndsARunWhoseStandardStreamIsStalled) {
  enum Ends { kStopped, kStoppedSaying, kStoppedWithNoExitLine, kNotBegun };
  const struct {
    const char* what;
    bool on_stdout;                 // the full pipe is the standard output, or else standard error
    std::vector<std::string> args;  // "W", "L", "F": the test's WAV, log and fifo; "M": a log in a missing directory
    Ends ends;
    const char* reason = "";  // the exit line's
  } cases[] = {
      {"standard output, the run going", true, {"--seconds", "60", "--wav", "W", "--log", "L"}, kStopped},
      {"standard error, waiting for a fifo's reader", false, {"--seconds", "60", "--wav", "F", "--log", "L"}, kNotBegun},
      {"standard error, the run refused", false, {"--seconds", "60", "--wav", "W", "--log", "M"}, kNotBegun},
      {"standard error, a failed write's message", false, {"--seconds", "5", "--wav", "/dev/full", "--log", "L"},
       kStoppedSaying, "cannot write /dev/full: No space left on device"},
      {"standard error, a fault's message", false, {"--setup", "ask", "--log", "L"}, kStoppedSaying,
       "the program waits for a key, but no more keys will come"},
      {"standard error, the message of the log's failed last lines", false, {"--seconds", "0.5", "--log", "/dev/full"},
       kStoppedWithNoExitLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = temp_dir("stalled_std");
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    fill(p[1]);
    const std::string log = (dir / "a.log").string(), wav = (dir / "a.wav").string();
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const auto before = testing::tree(dir);
    std::vector<std::string> argv{kXmshow, "--headless"};
    for (const std::string& a : c.args)
      argv.push_back(a == "W" ? wav : a == "L" ? log : a == "F" ? fifo : a == "M" ? (dir / "no/a.log").string() : a);
    // Standard error on the full pipe is reached through the test's own descriptor of it.
    const Child child = c.on_stdout ? start(argv, dir / "err", p[1]) : start(argv, "/dev/fd/" + std::to_string(p[1]));
    close(p[1]);
    ASSERT_TRUE(held_at_write(child, p[0])) << "the run never waited for room in its full standard stream";
    // Held there a while: the log's exit line shows that the run has not gone on meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int raw = wait_after_stop(child, stop(child));
    // What reached the stream besides the filler: nothing, the stream having had no room.
    const std::string stream = read_all(p[0]);
    close(p[0]);
    const std::string said = stream.substr(std::min(stream.size(), stream.find_first_not_of('x')));
    ASSERT_TRUE(WIFSIGNALED(raw)) << "exited with " << WEXITSTATUS(raw) << ", having said: " << said
                                  << "\nthe log:\n" << slurp(log);
    EXPECT_EQ(said, "");
    EXPECT_EQ(WTERMSIG(raw), SIGTERM);
    if (c.ends == kStopped) {
      EXPECT_EQ(child.errors(), "");
      EXPECT_LT(exit_time_ms(slurp(log), 128 + SIGTERM), 1000.0) << "the run was not held back";
      expect_exact_wav(slurp(wav));
    } else if (c.ends == kStoppedSaying) {
      const std::string written = slurp(log);
      EXPECT_TRUE(written.ends_with("\texit\t" + std::to_string(128 + SIGTERM) + "\t" + c.reason + "\n")) << written;
    } else {
      EXPECT_TRUE(testing::tree(dir) == before) << "the run changed the files";
    }
  }
}

// Standard output and error on one pipe, to which the program has said a line already (no
// display: it runs headless), and which the log then takes over (--log /dev/stderr): the
// program's text goes nowhere from then on, the message of its failed write included, so that
// the pipe carries that one line and then the log's lines alone, up to its exit line.
TEST(OutputFaults, AStandardStreamThatAnOutputTakesOverGetsNoMoreOfTheProgramsText) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const Child child = start({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", kXmshow,
                             "--seconds", "1", "--wav", "/dev/full", "--log", "/dev/stderr"},
                            "/dev/fd/" + std::to_string(p[1]), p[1]);
  close(p[1]);
  const std::string bytes = read_all(p[0]);
  close(p[0]);
  const int raw = child.wait();
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  std::istringstream in(bytes);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u) << bytes;
  EXPECT_TRUE(lines[0].starts_with("xmshow: no ") && lines[0].ends_with("; running headless")) << lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_FALSE(lines[i].starts_with("xmshow: ")) << "the program's text is among the log's lines:\n" << bytes;
  EXPECT_EQ(lines.back(), "0.000\texit\t2\tcannot write /dev/full: No space left on device") << bytes;
  EXPECT_TRUE(bytes.ends_with("\n"));
}

// The output file `path` opened as a run opens its outputs: as it stands, or made new; held,
// and emptied.
bool open_output(OutputFile& f, const std::string& path) {
  if (f.open_existing(path) == OutputFile::Found::kAbsent) {
    const int dir = open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    const bool made = f.make(dir, fs::path(path).filename().string(), path);
    close(dir);
    if (!made) return false;
  }
  return f.lock() == OutputFile::Lock::kTaken && f.give_name() == OutputFile::Naming::kNamed && f.start();
}

// A WAV writer on `path`, opened as a run opens its WAV.
bool open_wav(WavWriter& w, const std::string& path, std::uint64_t limit = WavWriter::kMaxDataBytes) {
  return open_output(w.file(), path) && w.start(48000, limit);
}

// After a write of the log that failed, only its exit line follows: the lines that came in
// between are dropped, so that the log has no gap. The log's first write fails once (a file
// size limit its lines do not fit in, raised again at once); the child process that writes the
// log takes the limit.
TEST(LogWriter, AfterAFailedWriteOnlyTheExitLineFollows) {
  const fs::path dir = temp_dir("log_gap");
  const std::string path = (dir / "a.log").string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    LogWriter w;
    if (!open_output(w.file(), path)) _exit(3);
    EventLog log;
    log.enable(true);
    for (int i = 0; i < 4; ++i) log.add(i * kNsPerMs, "mode", {"13"});
    w.flush(log);
    const rlimit low{10, RLIM_INFINITY}, none{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &low) != 0) _exit(4);
    const bool first = w.sync();
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(5);
    log.add(1000 * kNsPerMs, "frames", {"1"});
    w.flush(log);
    const bool second = w.sync();
    log.add(1000 * kNsPerMs, "frames", {"2"});
    log.add(1000 * kNsPerMs, "exit", {"2", "cannot write a.log"});
    const bool last = w.write_last(log);
    w.close();
    _exit(!first && second && last ? 0 : 6);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(slurp(path), "1000.000\texit\t2\tcannot write a.log\n");
}

// The WAV writer at its size limit (as small as a test likes; the format's own is the largest
// multiple of 4 bytes that leaves the RIFF size within 32 bits): the frame that reaches it
// closes the file with an exact header, the frames after it are dropped, and nothing fails.
TEST(WavWriter, StopsAtItsLimitWithAnExactHeader) {
  static_assert(WavWriter::kMaxDataBytes % 4 == 0 && WavWriter::kMaxDataBytes + 36 <= 0xFFFFFFFFull &&
                WavWriter::kMaxDataBytes + 36 + 4 > 0xFFFFFFFFull);
  const fs::path dir = temp_dir("limit");
  const std::vector<std::int16_t> samples(2 * 700, 0x1234);
  const struct {
    std::uint64_t limit;
    std::uint64_t frames;  // what the file holds
  } cases[] = {{4000, 1000}, {4003, 1000}, {2800, 700}, {6, 1}, {1u << 20, 2100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::string path = (dir / "a.wav").string();
    WavWriter w;
    ASSERT_TRUE(open_wav(w, path, c.limit));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.write(samples.data(), 700));
    EXPECT_EQ(w.full(), c.frames < 2100);
    EXPECT_EQ(w.is_open(), c.frames == 2100);
    EXPECT_TRUE(w.sync());
    EXPECT_TRUE(w.close());
    const std::string bytes = slurp(path);
    expect_exact_wav(bytes);
    EXPECT_EQ(bytes.size(), 44 + 4 * c.frames);
  }
}

// A WAV written to a pipe takes the stream's sizes and closes without seeking back.
TEST(WavWriter, APipeGetsAStream) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const std::vector<std::int16_t> samples(2 * 100, -2);
  WavWriter w;
  ASSERT_TRUE(open_wav(w, "/dev/fd/" + std::to_string(p[1])));
  close(p[1]);
  EXPECT_TRUE(w.write(samples.data(), 100));
  EXPECT_TRUE(w.sync());
  EXPECT_TRUE(w.close()) << w.error();
  const std::string bytes = read_all(p[0]);
  close(p[0]);
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "\xFE\xFF";  // -2, little-endian
  EXPECT_EQ(stream_samples(bytes), expected);
}

}  // namespace
}  // namespace vpc::host
