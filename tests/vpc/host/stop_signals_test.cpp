// A stop signal before the run has begun changes nothing. Where a stop signal lands at the end
// of a run decides how the run ends, and the log and the process agree: a signal noted before the exit line is composed makes the line say it and the
// program end by it; one that comes after changes neither. Each case runs in a child process
// started afresh (the noted stop is the process's own, and a run in this test program before
// would have settled it), which installs the program's handlers and is ended by the signal or
// exits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/vpc/host/test_files.h"
#include "vpc/host/host.h"
#include "vpc/host/signals.h"
#include "vpc/machine/machine.h"
#include "vpc/pc.h"

namespace vpc::host {
namespace {

namespace fs = std::filesystem;

using vpc::host::testing::slurp;
using vpc::host::testing::temp_dir;

// A host that does nothing but raise `sig` when the run has ended and its outputs are about to
// close (end()), the last moment before the exit line.
class SignalAtEndHost final : public Host {
 public:
  SignalAtEndHost(const HostOptions& o, int sig) : Host(o), sig_(sig) {}
  bool live_keys() const override { return false; }

 protected:
  void play(const std::int16_t*, std::size_t, ns_t) override {}
  void pace(Machine&) override {}
  bool shows_frames() const override { return false; }
  void show(const Frame&) override {}
  void end(Machine&) override {
    if (sig_) std::raise(sig_);
  }

 private:
  int sig_;
};

// Installs the program's handlers as a program started from a terminal gets them, whatever
// this test was started with: a shell starts a background job with SIGINT ignored, and a
// signal the program finds ignored stays ignored.
void catch_stop_signals_as_from_a_terminal() {
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
  catch_stop_signals();
}

// Runs an idle program to its run limit, with `at_end` raised in end() and `after` raised once
// the run has returned, then ends as the program does: by the noted signal, or with the status.
// It exits with 98 instead when the log's exit line or the run's status says otherwise.
[[noreturn]] void run_and_end(const fs::path& log, int at_end, int after) {
  catch_stop_signals_as_from_a_terminal();
  HostOptions o;
  o.headless = true;
  o.run_limit = 100 * kNsPerMs;
  o.log_path = log.string();
  SignalAtEndHost h(o, at_end);
  if (!h.open_outputs().empty()) _exit(99);
  Machine m;
  const RunResult r = h.run(m, []() -> int {
    for (;;) vpc::idle();
  });
  if (after) std::raise(after);
  const int ends_with = stop_signal() ? 128 + stop_signal() : r.status;
  const bool agree = r.status == ends_with && slurp(log).ends_with("\texit\t" + std::to_string(ends_with) + "\n");
  std::error_code ec;
  fs::remove_all(testing::process_dir(), ec);  // the child's scratch directory: it ends without clean-up
  if (!agree) _exit(98);
  end_by_stop_signal();
  _exit(r.status);
}

// A stop signal noted while the outputs are being held, before the run begins: the run does not
// begin, an earlier log stays as it was and the new WAV is taken away; the program ends by the
// signal. It exits with 98 instead when the run began or changed a file.
[[noreturn]] void stop_while_holding(const fs::path& dir) {
  catch_stop_signals_as_from_a_terminal();
  std::raise(SIGTERM);
  HostOptions o;
  o.headless = true;
  o.log_path = (dir / "a.log").string();
  o.wav_path = (dir / "new.wav").string();
  bool unchanged = false;
  {
    SignalAtEndHost h(o, 0);
    unchanged = h.open_outputs().empty() && !h.begun();
  }
  unchanged = unchanged && slurp(dir / "a.log") == "an earlier log\n" && !fs::exists(dir / "new.wav");
  std::error_code ec;
  fs::remove_all(testing::process_dir(), ec);
  if (!unchanged) _exit(98);
  end_by_stop_signal();
  _exit(97);
}

TEST(StopSignals, AStopWhileTheOutputsAreHeldChangesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = temp_dir("stop_holding");
  { std::ofstream(dir / "a.log") << "an earlier log\n"; }
  EXPECT_EXIT(stop_while_holding(dir), ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopSignals, TheExitLineAndTheWayTheProgramEndsAgree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path log = temp_dir("settle") / "a.log";
  // Noted before the exit line: the line says 143 and the program ends by SIGTERM.
  EXPECT_EXIT(run_and_end(log, SIGTERM, 0), ::testing::KilledBySignal(SIGTERM), "");
  // Noted after it: the run ended well, as the line says; the late SIGHUP is not counted.
  EXPECT_EXIT(run_and_end(log, 0, SIGHUP), ::testing::ExitedWithCode(0), "");
  // The first stop counts; a second one after the exit line does not replace it.
  EXPECT_EXIT(run_and_end(log, SIGINT, SIGTERM), ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace vpc::host
