#include "vpc/host/signals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace vpc::host {

namespace {
// The counted stop signal, or kSettled once settle_stop() came first. One word changed by
// compare-and-swap only, so that a signal and the settling cannot both win.
constexpr int kSettled = -1;
std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile std::sig_atomic_t g_asked = 0;

extern "C" void note_signal(int sig) {
  g_asked = sig;
  int none = 0;
  g_stop.compare_exchange_strong(none, sig);
}
}  // namespace

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = &note_signal;
  // An open or a write to a file interrupted by the signal carries on; the stop is acted on at
  // the next slice. The writes to streams, the standard output and error included, wait in
  // poll(), which a signal always interrupts (stream_wait.h).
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

int stop_signal() {
  const int sig = g_stop.load();
  return sig == kSettled ? 0 : sig;
}

bool stop_asked() { return g_asked != 0; }

int settle_stop() {
  int none = 0;
  g_stop.compare_exchange_strong(none, kSettled);
  return stop_signal();
}

int count_late_stop() {
  const int late = g_asked;
  int settled = kSettled;
  if (late != 0) g_stop.compare_exchange_strong(settled, late);
  return stop_signal();
}

void ignore_file_size_signal() {
  // A write past the file size limit (`ulimit -f`) fails with EFBIG instead of killing the
  // process: the run ends as at any failed write, its files complete and the reason said; the
  // help text and the messages fail or are said the same way.
  std::signal(SIGXFSZ, SIG_IGN);
}

void end_by_stop_signal() {
  const int sig = stop_signal();
  if (sig == 0) return;
  std::fflush(nullptr);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace vpc::host
