// Event dispatch: periodic sources firing through the scheduler, as the chips use it.
#include <benchmark/benchmark.h>

#include "vpc/core/scheduler.h"

namespace {

struct Source {
  vpc::Scheduler* s;
  vpc::Periodic p;
  std::uint64_t fired = 0;
  static void tick(void* ctx) {
    auto* src = static_cast<Source*>(ctx);
    ++src->fired;
    src->p.rearm(*src->s);
  }
};

void BM_ScheduledEvents(benchmark::State& state) {
  vpc::Scheduler s;
  // Eight sources at unrelated rates (timer, clock chip, retrace, card timers...).
  Source src[8];
  const std::int64_t periods[8][2] = {{600000000 * 54ll, 715909}, {1000000000, 1024},
                                      {14268650, 1},             {45256, 1},
                                      {1000000, 1},              {5000000, 3},
                                      {7, 1},                    {1000000000, 70086}};
  for (int i = 0; i < 8; ++i) {
    src[i].s = &s;
    src[i].p.start(s, 0, periods[i][0], periods[i][1], &Source::tick, &src[i]);
  }
  std::uint64_t events = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      s.fire_next(INT64_MAX);
      ++events;
    }
  }
  state.counters["events_per_second"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScheduledEvents);

}  // namespace

BENCHMARK_MAIN();
