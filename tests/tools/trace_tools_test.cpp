// The trace tools behave alike. Inputs that are not module files (a directory, a fifo nobody
// writes to, an endless device, a file too large for any module, a missing file) are refused at
// once, without blocking or reading without end; a file that is read but is not a module the
// tool can play is said to be so, with the true reason. Each is one line and status 2, as is a
// bad command line; --help describes the tool, and fails as the shows' and vpccheck's do when its
// text cannot reach the standard output; a trace starts with a header line. No run leaves
// anything in the temporary directory (xmtrace's scratch copy of the module).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// What is left under `dir`, for a failure's message.
std::string listing(const fs::path& dir) {
  std::string names;
  for (const auto& d : fs::recursive_directory_iterator(dir)) names += d.path().string() + "\n";
  return names;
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
    fs::create_directories(tmp());
  }
  // Whatever a test did, no run of a tool left anything in its temporary directory.
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(tmp())) << listing(tmp());
    fs::remove_all(dir_);
  }
  // The tools' $TMPDIR.
  fs::path tmp() const { return dir_ / "tmp"; }

  // Runs build/TOOL with the arguments (a shell fragment). With `head`, only the first lines of
  // the standard output are kept and the tool ends at its next write; the status is then head's.
  Result run(const std::string& tool, const std::string& args, int head = 0) const {
    std::string cmd = command(tool, args);
    if (head > 0) cmd += " | head -n " + std::to_string(head);
    return shell(cmd + " >'" + (dir_ / "out").string() + "'");
  }
  // build/TOOL with the arguments, its standard error into the file the Result reads, its
  // $TMPDIR tmp().
  std::string command(const std::string& tool, const std::string& args) const {
    // The timeout only turns a hang into a failure; a refusal takes milliseconds.
    return "TMPDIR='" + tmp().string() + "' timeout 120 '" + std::string(SHOWS_BINARY_DIR) + "/" + tool + "' " +
           args + " 2>'" + (dir_ / "err").string() + "' </dev/null";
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

  // Starts build/TOOL with `args` on its own, for the tests that act on it while it runs: its
  // standard output is `out` (opened close-on-exec, as the test's other descriptors, so that the
  // tool holds no other end of a pipe), its standard error the file "err", its $TMPDIR `tmpdir`
  // (tmp() unless said). It starts with the default actions for the signals the tests send or
  // provoke, but those in `ignored`, and with `file_size_limit` (bytes; 0: none) as its
  // RLIMIT_FSIZE (`ulimit -f`). Returns its pid.
  pid_t start(const std::string& tool, const std::vector<std::string>& args, int out,
              std::initializer_list<int> ignored = {}, rlim_t file_size_limit = 0, fs::path tmpdir = {}) const {
    if (tmpdir.empty()) tmpdir = tmp();
    std::vector<std::string> argv{std::string(SHOWS_BINARY_DIR) + "/" + tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"TMPDIR=" + tmpdir.string()};
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
    // Everything the child needs is made before the fork.
    const auto pointers = [](std::vector<std::string>& v) {
      std::vector<char*> p;
      for (std::string& s : v) p.push_back(s.data());
      p.push_back(nullptr);
      return p;
    };
    std::vector<char*> argp = pointers(argv), envp = pointers(env);
    const std::string err = (dir_ / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
      for (const int s : ignored) ::signal(s, SIG_IGN);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (file_size_limit > 0) {
        const rlimit limit{file_size_limit, file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (e < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
      ::execve(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
    return pid;
  }

  fs::path dir_;
};

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Waits (a minute at the most, which only a tool that hangs takes on however loaded a machine)
// until `done` holds, looking often: some of the states waited for last only milliseconds.
bool eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

// The first line read from `fd` (a minute at the most), without its newline; what came before
// the end of the stream or the time limit otherwise.
std::string read_line(int fd) {
  std::string line;
  char c = 0;
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 60000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// The file NAME, `size` bytes whole, in a directory of `dir`.
bool holds_file(const fs::path& dir, const std::string& name, std::uintmax_t size) {
  std::error_code ec;
  for (const auto& d : fs::directory_iterator(dir, ec))
    if (fs::file_size(d.path() / name, ec) == size && !ec) return true;
  return false;
}

// How a process ended, as the tests compare it.
std::string killed_by(int sig) { return std::string("signal ") + strsignal(sig); }
std::string exited_with(int status) { return "status " + std::to_string(status); }
std::string ending(int raw) { return WIFSIGNALED(raw) ? killed_by(WTERMSIG(raw)) : exited_with(WEXITSTATUS(raw)); }

TEST_F(TraceTools, RefuseWhatIsNotAModuleFile) {
  fs::create_directories(dir_ / "a_directory");
  ASSERT_EQ(::mkfifo((dir_ / "a_fifo").c_str(), 0600), 0);
  // A sparse file past the size limit costs no disk space.
  const fs::path big = file("big.mod", "");
  fs::resize_file(big, (64u << 20) + 1);

  // A name's control characters are spaces in the message, which stays one line.
  fs::create_directories(dir_ / "a\ndirectory");
  const struct {
    std::string input;
    const char* says;
    std::string named = {};  // the input as the message names it, if not the same
  } cases[] = {
      {(dir_ / "a_directory").string(), "is a directory"},
      {(dir_ / "a_fifo").string(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {big.string(), "larger than 64 MB"},
      {(dir_ / "missing.mod").string(), "cannot open"},
      {(dir_ / "no\nfile.mod").string(), "cannot open", (dir_ / "no file.mod").string()},
      {(dir_ / "a\ndirectory").string(), "is a directory", (dir_ / "a directory").string()},
      {(dir_ / "\r\t\x7f.mod").string(), "cannot open", (dir_ / "   .mod").string()},
  };
  for (const char* tool : {"modtrace", "xmtrace"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool) + " " + c.input);
      const Result r = run(tool, "'" + c.input + "'");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err.rfind(std::string(tool) + ": " + (c.named.empty() ? c.input : c.named) + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(lines(r.err), 1) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

// A file each tool reads but cannot play: status 2 and one line with the true reason, whatever
// the file's size (64 MB of zeros are no XM module, not a module too large for memory). An XM
// module too large for the machine is refused only by the kit, after xmtrace's scratch copy.
TEST_F(TraceTools, SayWhyAFileIsNotAPlayableModule) {
  const fs::path text = file("notes.txt", "not a module\n");
  const fs::path text_nl = file("no\ntes.txt", "not a module\n");
  const fs::path zeros = file("zeros.xm", "");
  fs::resize_file(zeros, 64u << 20);
  std::string old = slurp(fs::path(SHOWS_BINARY_DIR) / "data/xmshow/quendral.xm");
  ASSERT_GT(old.size(), 60u);
  old[58] = 0x02;  // a version before 1.04
  old[59] = 0x01;
  const fs::path old_xm = file("old.xm", old);
  const fs::path huge_xm = file("huge.xm", slurp(fs::path(SHOWS_BINARY_DIR) / "data/xmshow/quendral.xm"));
  fs::resize_file(huge_xm, 17u << 20);

  const struct {
    const char* tool;
    fs::path input;
    const char* why;
    fs::path named = {};  // the input as the message names it, if not the same
  } cases[] = {
      {"modtrace", text, "file shorter than the module headers"},
      {"modtrace", text_nl, "file shorter than the module headers", dir_ / "no tes.txt"},
      {"xmtrace", text_nl, "not an XM module", dir_ / "no tes.txt"},
      {"xmtrace", text, "not an XM module"},
      {"xmtrace", zeros, "not an XM module"},
      {"xmtrace", old_xm, "not an XM module"},
      {"xmtrace", huge_xm, "larger than the machine's extended memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.input.string());
    const Result r = run(c.tool, "'" + c.input.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(c.tool) + ": " + (c.named.empty() ? c.input : c.named).string() +
                         ": not a playable module: " + c.why + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// A module of 15 samples has no signature: modtrace takes a file without one for such a module
// only where its headers are in range, and says of any other that it is not a MOD module. A
// small one, built here: a sample of 16 words at full volume, a song of one pattern that plays
// it. Each change of one header value is a row; the program (an ELF file) and every data file
// of the show but its module are no modules either.
TEST_F(TraceTools, AFileWithoutASignatureIsAModuleOnlyWhereItsHeadersAreInRange) {
  std::string mod(600 + 1024 + 32, '\0');
  mod.replace(0, 4, "tiny");
  const auto put16 = [&mod](std::size_t at, unsigned v) {
    mod[at] = static_cast<char>(v >> 8);
    mod[at + 1] = static_cast<char>(v);
  };
  constexpr std::size_t kSample = 20;  // the first sample's header
  put16(kSample + 22, 16);              // its length in words
  mod[kSample + 25] = 64;               // its volume
  put16(kSample + 28, 1);               // no loop
  mod[470] = 1;                         // the song's length
  mod[471] = 0x78;                      // a tempo, as the first trackers kept there
  // Row 0, channel 0: sample 1 at period 428.
  mod[600] = 0x01;
  mod[601] = static_cast<char>(0xAC);
  mod[602] = 0x10;
  for (std::size_t i = 0; i < 32; ++i) mod[1624 + i] = static_cast<char>(i * 8);

  const auto changed = [&mod](std::initializer_list<std::pair<std::size_t, unsigned>> bytes) {
    std::string m = mod;
    for (const auto& [at, v] : bytes) m[at] = static_cast<char>(v);
    return m;
  };
  const struct {
    const char* what;
    std::string bytes;
    bool module;
  } cases[] = {
      {"the module as built", mod, true},
      {"a song of 128 positions", changed({{470, 128}}), true},
      {"an order entry past the song's end naming no pattern", changed({{473, 0xFF}}), true},
      {"a restart byte of 255", changed({{471, 0xFF}}), true},
      {"a loop over the whole sample", changed({{kSample + 29, 16}}), true},
      {"a loop whose start is in bytes", changed({{kSample + 27, 16}, {kSample + 29, 8}}), true},
      {"a song of length 0", changed({{470, 0}}), false},
      {"a song of length 129", changed({{470, 129}}), false},
      {"a pattern past the file's end", changed({{472, 1}}), false},
      {"an order entry of 128", changed({{472, 128}}), false},
      {"a volume of 65", changed({{kSample + 25, 65}}), false},
      {"a finetune with its high nibble set", changed({{kSample + 24, 0x10}}), false},
      {"a sample of 32769 words", changed({{kSample + 22, 0x80}, {kSample + 23, 0x01}}), false},
      {"a loop past the sample's end", changed({{kSample + 29, 17}}), false},
      {"a loop past the end whose start is in bytes", changed({{kSample + 27, 16}, {kSample + 29, 9}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path input = file("m15.mod", c.bytes);
    const Result r = run("modtrace", "'" + input.string() + "' --ticks 12");
    if (c.module) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // The sample plays from the first row on.
      EXPECT_EQ(lines(r.out), 1 + 12) << r.out.substr(0, 200);
      EXPECT_NE(r.out.find("\n0\t0\t0\t6\t125\t428\t64\t"), std::string::npos) << r.out.substr(0, 200);
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "modtrace: " + input.string() + ": not a playable module: not a MOD module\n");
      EXPECT_EQ(r.out, "");
    }
  }

  std::vector<fs::path> others{fs::path(SHOWS_BINARY_DIR) / "modtrace"};
  for (const auto& d : fs::directory_iterator(fs::path(SHOWS_BINARY_DIR) / "data/modshow"))
    if (d.path().filename() != "coplurd.mod") others.push_back(d.path());
  ASSERT_GE(others.size(), 5u);
  for (const fs::path& other : others) {
    SCOPED_TRACE(other.string());
    const Result r = run("modtrace", "'" + other.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "modtrace: " + other.string() + ": not a playable module: not a MOD module\n");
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
    // An argument with a line break is said on one line as well.
    for (const char* args : {"", "--bogus x.mod", "a.mod b.mod", "-h", "'--bo\ngus' x.mod", "a.mod 'b\n.mod'"}) {
      const Result r = run(tool, args);
      EXPECT_EQ(r.status, 2) << args;
      EXPECT_EQ(r.err.rfind(std::string(tool) + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
      EXPECT_EQ(lines(r.err), 1) << r.err;
      EXPECT_EQ(r.out, "") << args;
    }
  }
  const std::string mod = SHOWS_BINARY_DIR "/data/modshow/coplurd.mod";
  for (const std::string& args :
       {mod + " --ticks", mod + " --ticks x", mod + " --ticks -1", mod + " --xm 1", mod + " --ticks '1\n2'"}) {
    const Result r = run("modtrace", args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_EQ(r.out, "") << args;
  }
  EXPECT_EQ(run("xmtrace", "--ticks 5 x.xm").status, 2) << "modtrace's option only";
}

// Help or version text that does not all reach the standard output is no success either, for the
// trace tools as for the shows and vpccheck: a full device, or a reader gone while SIGPIPE is
// ignored, is status 2 and one line; with SIGPIPE at its default, a reader gone ends the program
// by the signal, as it ends any filter.
TEST_F(TraceTools, HelpThatCannotBeWrittenFails) {
  const struct {
    const char* program;
    const char* asked;
  } programs[] = {
      {"xmshow", "--help"},   {"xmshow", "--version"},   {"modshow", "--help"}, {"modshow", "--version"},
      {"vpccheck", "--help"}, {"vpccheck", "--version"}, {"xmtrace", "--help"}, {"modtrace", "--help"},
  };
  // A file that holds as much as the file size limit (`ulimit -f`) lets it: the program starts
  // with SIGXFSZ at its default action, which would end it without a word.
  constexpr rlim_t kLimit = 1024;
  enum Output { kFullDevice, kClosedPipe, kFileAtLimit };
  const struct {
    Output output;
    std::initializer_list<int> ignored;
    std::string ends;      // how the program ends
    const char* reason;    // the message's reason; nullptr: no message
  } outputs[] = {
      {kFullDevice, {}, exited_with(2), "No space left on device"},
      {kFileAtLimit, {}, exited_with(2), "File too large"},
      {kClosedPipe, {SIGPIPE}, exited_with(2), "Broken pipe"},
      {kClosedPipe, {}, killed_by(SIGPIPE), nullptr},
  };
  for (const auto& p : programs) {
    for (const auto& o : outputs) {
      const char* to = o.output == kFullDevice ? " >/dev/full" : o.output == kFileAtLimit ? " >>at_limit" : " | closed";
      SCOPED_TRACE(std::string(p.program) + " " + p.asked + to + (std::empty(o.ignored) ? "" : ", SIGPIPE ignored"));
      int out = -1;
      if (o.output == kFullDevice) {
        out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      } else if (o.output == kFileAtLimit) {
        out = ::open(file("at_limit", std::string(kLimit, '#')).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      } else {
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        ::close(pipe_fds[0]);
        out = pipe_fds[1];
      }
      ASSERT_GE(out, 0);
      const pid_t pid = start(p.program, {p.asked}, out, o.ignored, o.output == kFileAtLimit ? kLimit : 0);
      ::close(out);
      int raw = 0;
      ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
      EXPECT_EQ(ending(raw), o.ends);
      EXPECT_EQ(slurp(dir_ / "err"),
                o.reason ? std::string(p.program) + ": cannot write the standard output: " + o.reason + "\n" : "");
    }
  }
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

// A write past the file size limit (`ulimit -f`) is a failed write like any other, though the
// tool starts with SIGXFSZ at its default action, which would end it without a word: status 2
// and one line with the reason. xmtrace's scratch copy meets the limit before the trace unless
// the limit leaves it room; the trace then meets it on an output that already holds as much.
TEST_F(TraceTools, AWriteBeyondTheFileSizeLimitFails) {
  const std::string mod = SHOWS_BINARY_DIR "/data/modshow/coplurd.mod";
  const std::string xm = SHOWS_BINARY_DIR "/data/xmshow/quendral.xm";
  const rlim_t xm_size = fs::file_size(xm);
  const struct {
    const char* tool;
    std::string module;
    rlim_t limit;
    rlim_t output_holds;  // bytes in the output file, which the tool appends to
    bool trace_cut;       // the trace, not the copy, meets the limit: it fills the output up to it
    std::string says;     // the message up to the reason
  } cases[] = {
      {"modtrace", mod, 2048, 0, true, "modtrace: cannot write the standard output"},
      {"xmtrace", xm, 2048, 0, false, "xmtrace: cannot write the module into " + tmp().string() + "/xmtrace."},
      {"xmtrace", xm, xm_size + 4096, xm_size, true, "xmtrace: cannot write the standard output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const fs::path out_file = file("out", std::string(c.output_holds, '#'));
    const int out = ::open(out_file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(out, 0);
    const pid_t pid = start(c.tool, {c.module}, out, {}, c.limit);
    ::close(out);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    EXPECT_EQ(ending(raw), exited_with(2));
    const std::string err = slurp(dir_ / "err");
    EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
    EXPECT_TRUE(err.ends_with(": File too large\n")) << err;
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_EQ(fs::file_size(out_file), c.trace_cut ? c.limit : c.output_holds);
  }
}

// A message on a standard error that the file size limit cuts short ends the tool with its
// status all the same, not by SIGXFSZ: the error file takes what the limit lets it.
TEST_F(TraceTools, AMessagePastTheFileSizeLimitKeepsItsStatus) {
  constexpr rlim_t kLimit = 8;
  for (const char* tool : {"xmtrace", "modtrace"}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"}, {"/nonexistent.mod"}}) {
      SCOPED_TRACE(std::string(tool) + " " + args[0]);
      const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(out, 0);
      const pid_t pid = start(tool, args, out, {}, kLimit);
      ::close(out);
      int raw = 0;
      ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
      EXPECT_EQ(ending(raw), exited_with(2));
      EXPECT_EQ(slurp(dir_ / "err"), (std::string(tool) + ": ").substr(0, kLimit));
    }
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

// xmtrace's scratch copy of the module lives only while the kit loads it: it is gone once the
// trace starts, and an ending in the meantime takes it away too. A stop signal, from the
// directory's creation on, still ends the tool by that signal; a closed pipe still ends it by
// SIGPIPE; a signal it was started with ignored stays ignored (a background job's SIGINT).
TEST_F(TraceTools, XmtraceLeavesNoScratchCopy) {
  const fs::path module = fs::path(SHOWS_BINARY_DIR) / "data/xmshow/quendral.xm";
  const std::uintmax_t module_size = fs::file_size(module);
  enum When { kDirectoryMade, kCopyWritten, kTraceStarted };
  const struct {
    int sent;  // 0: none; the test closes its end of the pipe after it in any case
    When when;
    std::initializer_list<int> ignored;
    int ends_by;  // the signal that ends the tool; 0: it exits with status 2
  } cases[] = {
      {SIGINT, kDirectoryMade, {}, SIGINT},
      {SIGTERM, kDirectoryMade, {}, SIGTERM},
      {SIGHUP, kDirectoryMade, {}, SIGHUP},
      {SIGINT, kCopyWritten, {}, SIGINT},
      {SIGTERM, kCopyWritten, {}, SIGTERM},
      {SIGHUP, kCopyWritten, {}, SIGHUP},
      {SIGTERM, kTraceStarted, {}, SIGTERM},
      {0, kTraceStarted, {}, SIGPIPE},
      {0, kTraceStarted, {SIGPIPE}, 0},
      {SIGINT, kCopyWritten, {SIGINT}, SIGPIPE},
      {SIGHUP, kCopyWritten, {SIGHUP, SIGPIPE}, 0},
  };
  const fs::path tmp = this->tmp();
  for (const auto& c : cases) {
    const char* const instants[] = {"the scratch directory made", "the copy written", "the trace started"};
    std::string ignored;
    for (const int s : c.ignored) ignored += std::string(" ") + strsignal(s);
    SCOPED_TRACE(std::string("signal ") + (c.sent ? strsignal(c.sent) : "none") + " once " + instants[c.when] +
                 ", ignored:" + ignored);
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    const pid_t pid = start("xmtrace", {module.string()}, pipe_fds[1], c.ignored);
    ::close(pipe_fds[1]);
    switch (c.when) {
      case kDirectoryMade:
        EXPECT_TRUE(eventually([&] { return !fs::is_empty(tmp); })) << "no scratch directory seen";
        break;
      case kCopyWritten:
        EXPECT_TRUE(eventually([&] { return holds_file(tmp, "module.xm", module_size); })) << "no whole copy seen";
        break;
      case kTraceStarted:
        EXPECT_EQ(read_line(pipe_fds[0]).rfind("#time_ms\t", 0), 0u);
        EXPECT_TRUE(fs::is_empty(tmp)) << "the copy outlives the loading:\n" << listing(tmp);
        break;
    }
    if (c.sent) ::kill(pid, c.sent);
    ::close(pipe_fds[0]);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    EXPECT_EQ(ending(raw), c.ends_by ? killed_by(c.ends_by) : exited_with(2)) << slurp(dir_ / "err");
    EXPECT_TRUE(fs::is_empty(tmp)) << listing(tmp);
  }
}

// xmtrace says in one line why it cannot make its scratch copy, and ends with status 2; a
// temporary directory's name too long for a path is one of the reasons, not an overflow.
TEST_F(TraceTools, XmtraceSaysWhyItCannotMakeItsScratchCopy) {
  const fs::path module = fs::path(SHOWS_BINARY_DIR) / "data/xmshow/quendral.xm";
  const fs::path not_a_directory = file("plain", "");
  const struct {
    fs::path tmpdir;
    const char* why;
    fs::path named = {};  // the directory as the message names it, if not the same
  } cases[] = {
      {dir_ / "missing", "No such file or directory"},
      {not_a_directory, "Not a directory"},
      {"/" + std::string(5000, 'd'), "File name too long"},
      {dir_ / "miss\ning", "No such file or directory", dir_ / "miss ing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpdir.string().substr(0, 100));
    const int out = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    const pid_t pid = start("xmtrace", {module.string()}, out, {}, 0, c.tmpdir);
    ::close(out);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    EXPECT_EQ(ending(raw), exited_with(2));
    EXPECT_EQ(slurp(dir_ / "err"),
              "xmtrace: cannot create a scratch directory in " + (c.named.empty() ? c.tmpdir : c.named).string() +
                  ": " + c.why + "\n");
    EXPECT_EQ(slurp(dir_ / "out"), "");
  }
}

}  // namespace
