// The progress line of a headless run. In process, against a fake wall clock and a terminal
// that shares its line with the program's console text: the line is redrawn at most every
// interval, the program's text always starts on a clean line and stays whole, and the run ends
// on an empty line. End to end under a pseudo-terminal: the built program shows the line and
// leaves its own text as it is; with standard error a file nothing is added to it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/vpc/host/test_files.h"
#include "vpc/host/progress.h"
#include "vpc/machine/machine.h"

namespace vpc::host {
namespace {

using testing::slurp;
using testing::temp_dir;

// What a terminal shows after the bytes: "\r" returns to the line's start, "\n" moves to a new
// line, any other byte overwrites the column under the cursor.
std::vector<std::string> screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t col = 0;
  for (const char c : bytes) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      col = 0;
    } else {
      std::string& l = lines.back();
      if (l.size() <= col) l.resize(col + 1, ' ');
      l[col++] = c;
    }
  }
  for (auto& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return lines;
}

// The terminal as a growing string, written by the progress line and the program's console.
struct Terminal {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  ~Terminal() {
    std::fclose(f);
    std::free(buf);
  }
  std::string text() {
    std::fflush(f);
    return {buf, size};
  }
};

TEST(Progress, LineStaysBetweenTheProgramsWholeLinesAndIsGoneAtTheEnd) {
  Terminal term;
  Machine m;
  const auto write = [&](std::string_view t) { std::fwrite(t.data(), 1, t.size(), term.f); };
  m.set_console([&](int, std::string_view t) { write(t); });
  ns_t wall = 0;
  Progress p(write, 3 * kNsPerSecond, [&] { return wall; });
  // 3 virtual seconds in 10 ms slices, each taking 10 ms of wall time; the program writes a
  // whole line at 1 s, and from 2 s a line in two pieces 0.5 s apart.
  for (int slice = 1; slice <= 300; ++slice) {
    m.spend(10 * kNsPerMs);
    wall += 10 * kNsPerMs;
    if (slice == 100) m.console(1, "first line\n");
    if (slice == 200) m.console(2, "second ");
    if (slice == 250) {
      // Nothing was drawn over the unfinished line.
      const auto s = screen(term.text());
      EXPECT_EQ(s.back(), "second") << term.text();
      m.console(2, "line\n");
    }
    p.update(m);
  }
  const std::string out = term.text();
  int draws_seen = 0;
  for (std::size_t at = 0; (at = out.find("\rvirtual time ", at)) != std::string::npos; ++at) ++draws_seen;
  // A few draws a second at most: 3 s of wall time, one draw per 250 ms.
  EXPECT_GE(draws_seen, 4);
  EXPECT_LE(draws_seen, 12);
  EXPECT_EQ(screen(term.text()).back(), "virtual time 3.0 s of 3.0 s");
  p.finish();
  EXPECT_EQ(screen(term.text()), (std::vector<std::string>{"first line", "second line", ""})) << term.text();
  // The machine has its own console back: later text is not touched.
  const std::size_t before = term.text().size();
  m.console(1, "after\n");
  EXPECT_EQ(term.text().substr(before), "after\n");
}

TEST(Progress, Text) {
  EXPECT_EQ(Progress::text(12'345 * kNsPerMs, 0), "virtual time 12.3 s");
  EXPECT_EQ(Progress::text(2'500 * kNsPerMs, 30 * kNsPerSecond), "virtual time 2.5 s of 30.0 s");
}

struct Output {
  int status = -1;
  std::string bytes;  // what reached the terminal, or the standard error file
  std::string out;    // standard output, when it is a file
};

const std::vector<std::string> kArgs = {"--headless", "--seconds", "440"};

// build/xmshow with kArgs and `more`, standard error and standard output on one
// pseudo-terminal (standard output on /dev/null with `stdout_to_null`).
Output run_on_terminal(const std::vector<std::string>& more = {}, bool stdout_to_null = false) {
  const std::string exe = std::string(SHOWS_BINARY_DIR) + "/xmshow";
  std::vector<std::string> args = {exe};
  args.insert(args.end(), kArgs.begin(), kArgs.end());
  args.insert(args.end(), more.begin(), more.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int master = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 200;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (stdout_to_null) {
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    }
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  Output o;
  EXPECT_GT(pid, 0);
  if (pid <= 0) return o;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) o.bytes.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO: the program has ended and closed the terminal
  }
  close(master);
  int raw = 0;
  EXPECT_EQ(waitpid(pid, &raw, 0), pid);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

// The same run with standard output and error in files, and `more` arguments.
Output run_to_files(const std::vector<std::string>& more = {}) {
  const auto dir = temp_dir("progress_files");
  std::string cmd = "'" + std::string(SHOWS_BINARY_DIR) + "/xmshow'";
  for (const std::string& a : kArgs) cmd += " '" + a + "'";
  for (const std::string& a : more) cmd += " '" + a + "'";
  cmd += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
  Output o;
  const int raw = std::system(cmd.c_str());
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.bytes = slurp(dir / "err");
  o.out = slurp(dir / "out");
  return o;
}

// 440 virtual seconds of xmshow (nearly the whole show) take over a second of wall time: long
// enough for the line.
TEST(Progress, OnlyATerminalSeesTheLineAndTheProgramsTextIsUnchanged) {
  const Output files = run_to_files();
  ASSERT_EQ(files.status, 0) << files.bytes;
  EXPECT_EQ(files.bytes, "");
  ASSERT_NE(files.out, "");

  const Output tty = run_on_terminal();
  ASSERT_EQ(tty.status, 0) << tty.bytes;
  EXPECT_NE(tty.bytes.find("\rvirtual time "), std::string::npos) << tty.bytes;
  EXPECT_NE(tty.bytes.find(" s of 440.0 s"), std::string::npos) << tty.bytes;
  // What stays on the screen is the program's text, line for line, and the cursor on an empty line.
  std::vector<std::string> expected = screen(files.out);
  EXPECT_EQ(expected.back(), "");
  EXPECT_EQ(screen(tty.bytes), expected) << tty.bytes;
}

// An output on the terminal (the log on standard error's terminal by /dev/tty, or on standard
// output's, which is the same one) would have the line run into its text, which the program's
// own text clearing the line does not prevent: such a run shows no line, and its log lines
// arrive whole. A log in a file leaves the line as it is.
TEST(Progress, NoLineWhereAnOutputIsOnTheTerminal) {
  const auto dir = temp_dir("progress_log");
  const std::string log_file = (dir / "run.log").string();
  const Output reference = run_to_files({"--log", log_file});
  ASSERT_EQ(reference.status, 0) << reference.bytes;
  const std::string log = slurp(log_file);
  ASSERT_GT(std::count(log.begin(), log.end(), '\n'), 100) << log;

  const struct {
    const char* what;
    std::vector<std::string> args;
    bool stdout_to_null;
  } cases[] = {
      {"log on /dev/tty, standard output elsewhere", {"--log", "/dev/tty"}, true},
      {"log on the standard output", {"--log", "/dev/stdout"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Output tty = run_on_terminal(c.args, c.stdout_to_null);
    ASSERT_EQ(tty.status, 0) << tty.bytes;
    EXPECT_EQ(tty.bytes.find("virtual time"), std::string::npos) << tty.bytes;
    // The screen is the log, line for line (the program's own text goes nowhere in both runs).
    EXPECT_EQ(screen(tty.bytes), screen(log)) << tty.bytes;
  }

  const Output kept = run_on_terminal({"--log", log_file});
  ASSERT_EQ(kept.status, 0) << kept.bytes;
  EXPECT_NE(kept.bytes.find("\rvirtual time "), std::string::npos) << kept.bytes;
  EXPECT_EQ(slurp(log_file), log);
}

}  // namespace
}  // namespace vpc::host
