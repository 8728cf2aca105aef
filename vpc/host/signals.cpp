#include "vpc/host/signals.h"

#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace vpc::host {

namespace {
volatile std::sig_atomic_t g_signal = 0;
extern "C" void note_signal(int sig) { g_signal = sig; }
}  // namespace

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = &note_signal;
  // A write or an open interrupted by the signal carries on (a blocked write to a pipe, say):
  // the stop is acted on at the next slice, never taken for a failed write.
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  // A signal the program was started with ignored stays ignored: `nohup` ignores SIGHUP so that
  // the run outlives its terminal, and a shell starts background jobs with SIGINT ignored.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  // A closed standard output (a pager quit early, `| head`) fails the writes to it instead of
  // killing the run; the console stops copying text there and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
}

int stop_signal() { return g_signal; }

void end_by_stop_signal() {
  const int sig = g_signal;
  if (sig == 0) return;
  std::fflush(nullptr);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace vpc::host
