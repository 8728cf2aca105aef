// The trace tools behave alike. Inputs that are not module files (a directory, a fifo nobody
// writes to, an endless device, a file too large for any module, a missing file) are refused at
// once, without blocking or reading without end; a file that is read but is not a module the
// tool can play is said to be so, with the true reason. Each is one line and status 2, as is a
// bad command line; --help describes the tool; a trace starts with a header line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

struct Result {
  int status = -1;
  std::string out, err;
};

class TraceTools : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("trace_tools_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs build/TOOL with the arguments (a shell fragment). With `head`, only the first lines of
  // the standard output are kept and the tool ends at its next write; the status is then head's.
  Result run(const std::string& tool, const std::string& args, int head = 0) const {
    std::string cmd = command(tool, args);
    if (head > 0) cmd += " | head -n " + std::to_string(head);
    return shell(cmd + " >'" + (dir_ / "out").string() + "'");
  }
  // build/TOOL with the arguments, its standard error into the file the Result reads.
  std::string command(const std::string& tool, const std::string& args) const {
    // The timeout only turns a hang into a failure; a refusal takes milliseconds.
    return "timeout 120 '" + std::string(SHOWS_BINARY_DIR) + "/" + tool + "' " + args + " 2>'" +
           (dir_ / "err").string() + "' </dev/null";
  }
  // Runs a shell command line; the Result has its status, the files "out" and "err".
  Result shell(const std::string& cmd) const {
    const int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir_ / "out");
    r.err = slurp(dir_ / "err");
    return r;
  }
  fs::path file(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  fs::path dir_;
};

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST_F(TraceTools, RefuseWhatIsNotAModuleFile) {
  fs::create_directories(dir_ / "a_directory");
  ASSERT_EQ(::mkfifo((dir_ / "a_fifo").c_str(), 0600), 0);
  // A sparse file past the size limit costs no disk space.
  const fs::path big = file("big.mod", "");
  fs::resize_file(big, (64u << 20) + 1);

  const struct {
    std::string input;
    const char* says;
  } cases[] = {
      {(dir_ / "a_directory").string(), "is a directory"},
      {(dir_ / "a_fifo").string(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {big.string(), "larger than 64 MB"},
      {(dir_ / "missing.mod").string(), "cannot open"},
  };
  for (const char* tool : {"modtrace", "xmtrace"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool) + " " + c.input);
      const Result r = run(tool, "'" + c.input + "'");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err.rfind(std::string(tool) + ": " + c.input + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(lines(r.err), 1) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

// A file each tool reads but cannot play: status 2 and one line with the true reason, whatever
// the file's size (64 MB of zeros are no XM module, not a module too large for memory).
TEST_F(TraceTools, SayWhyAFileIsNotAPlayableModule) {
  const fs::path text = file("notes.txt", "not a module\n");
  const fs::path zeros = file("zeros.xm", "");
  fs::resize_file(zeros, 64u << 20);
  std::string old = slurp(fs::path(SHOWS_BINARY_DIR) / "data/xmshow/quendral.xm");
  ASSERT_GT(old.size(), 60u);
  old[58] = 0x02;  // a version before 1.04
  old[59] = 0x01;
  const fs::path old_xm = file("old.xm", old);

  const struct {
    const char* tool;
    fs::path input;
    const char* why;
  } cases[] = {
      {"modtrace", text, "file shorter than the module headers"},
      {"xmtrace", text, "not an XM module"},
      {"xmtrace", zeros, "not an XM module"},
      {"xmtrace", old_xm, "not an XM module"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.input.string());
    const Result r = run(c.tool, "'" + c.input.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(c.tool) + ": " + c.input.string() + ": not a playable module: " + c.why + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(TraceTools, HelpAndBadCommandLines) {
  for (const char* tool : {"modtrace", "xmtrace"}) {
    SCOPED_TRACE(tool);
    for (const char* args : {"--help", "x.mod --help", "--bogus --help"}) {
      const Result r = run(tool, args);
      EXPECT_EQ(r.status, 0) << args;
      EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool + " FILE", 0), 0u) << r.out;
      EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "") << args;
    }
    for (const char* args : {"", "--bogus x.mod", "a.mod b.mod", "-h"}) {
      const Result r = run(tool, args);
      EXPECT_EQ(r.status, 2) << args;
      EXPECT_EQ(r.err.rfind(std::string(tool) + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
      EXPECT_EQ(lines(r.err), 1) << r.err;
      EXPECT_EQ(r.out, "") << args;
    }
  }
  const std::string mod = SHOWS_BINARY_DIR "/data/modshow/coplurd.mod";
  for (const std::string& args : {mod + " --ticks", mod + " --ticks x", mod + " --ticks -1", mod + " --xm 1"}) {
    const Result r = run("modtrace", args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_EQ(r.out, "") << args;
  }
  EXPECT_EQ(run("xmtrace", "--ticks 5 x.xm").status, 2) << "modtrace's option only";
}

// A trace that does not reach its reader is no success. A full device, or a reader gone while
// SIGPIPE is ignored, ends the tool with status 2 and one line naming the failure; with SIGPIPE
// at its default, a reader gone ends the tool by the signal, as it ends any filter. Either way
// the tool stops at the failure (a whole xmtrace run takes seconds; the guard is far longer).
TEST_F(TraceTools, ATraceThatCannotBeWrittenFails) {
  // The shell cannot reset a signal that it found ignored.
  ::signal(SIGPIPE, SIG_DFL);
  const std::string status_file = (dir_ / "status").string();
  // A short trace fails only at its last flush, a long one on the way.
  const struct {
    const char* tool;
    std::string args;
  } tools[] = {
      {"modtrace", SHOWS_BINARY_DIR "/data/modshow/coplurd.mod"},
      {"xmtrace", SHOWS_BINARY_DIR "/data/xmshow/quendral.xm"},
  };
  const Result short_trace = shell(command("modtrace", tools[0].args + " --ticks 10") + " >/dev/full");
  EXPECT_EQ(short_trace.status, 2);
  EXPECT_EQ(short_trace.err, "modtrace: cannot write the standard output: No space left on device\n");
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    const std::string says = std::string(t.tool) + ": cannot write the standard output: ";
    Result r = shell(command(t.tool, t.args) + " >/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, says + "No space left on device\n");

    // Both traces are longer than a pipe holds: writes go on after head has gone.
    const std::string piped = "(" + command(t.tool, t.args) + "; echo $? >'" + status_file + "') | head -n 1 >/dev/null";
    r = shell("(trap '' PIPE; " + piped + ")");
    EXPECT_EQ(slurp(status_file), "2\n");
    EXPECT_EQ(r.err, says + "Broken pipe\n");
    r = shell(piped);
    EXPECT_EQ(slurp(status_file), std::to_string(128 + SIGPIPE) + "\n");
    EXPECT_EQ(r.err, "");
  }
}

// A trace starts with a header line naming its columns, then its rows: a MOD module's ticks,
// an XM module's rows (xmtrace's sync values, zero or more, are the last fields).
TEST_F(TraceTools, ATraceStartsWithAHeaderLine) {
  const struct {
    const char* tool;
    std::string args;
    const char* header_starts;
  } cases[] = {
      {"modtrace", SHOWS_BINARY_DIR "/data/modshow/coplurd.mod --ticks 20", "#pos\trow\ttick\tspeed\ttempo\tper0\t"},
      {"xmtrace", SHOWS_BINARY_DIR "/data/xmshow/quendral.xm", "#time_ms\torder\tpattern\trow\tsync"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    const Result r = run(c.tool, c.args, 3);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(lines(r.out), 3) << r.out;
    const std::string header = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(header.rfind(c.header_starts, 0), 0u) << header;
    const std::string row = r.out.substr(header.size() + 1, r.out.find('\n', header.size() + 1) - header.size() - 1);
    EXPECT_NE(row[0], '#');
    EXPECT_GE(std::count(row.begin(), row.end(), '\t') + 1, 4) << row;
  }
}

}  // namespace
