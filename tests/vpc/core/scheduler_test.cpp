#include "vpc/core/scheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace vpc {
namespace {

struct Recorder {
  Scheduler* s;
  std::vector<std::pair<int, ns_t>> fired;
};
struct Tag {
  Recorder* r;
  int id;
};
void record(void* ctx) {
  auto* t = static_cast<Tag*>(ctx);
  t->r->fired.emplace_back(t->id, t->r->s->now());
}

TEST(Scheduler, FiresByDeadlineThenInsertionOrder) {
  Scheduler s;
  Recorder r{&s, {}};
  Tag a{&r, 1}, b{&r, 2}, c{&r, 3}, d{&r, 4};
  s.at(50, record, &b);
  s.at(10, record, &a);
  s.at(50, record, &c);  // same deadline as b, scheduled later
  const EventId gone = s.at(30, record, &d);
  s.cancel(gone);
  s.cancel(gone);  // cancelling twice is harmless
  while (s.fire_next(100)) {
  }
  ASSERT_EQ(r.fired.size(), 3u);
  EXPECT_EQ(r.fired[0], std::make_pair(1, ns_t{10}));
  EXPECT_EQ(r.fired[1], std::make_pair(2, ns_t{50}));
  EXPECT_EQ(r.fired[2], std::make_pair(3, ns_t{50}));
  EXPECT_EQ(s.size(), 0u);
}

// Many cancelled far deadlines are dropped in one sweep; what is left still fires in deadline
// then insertion order, and nothing cancelled fires.
TEST(Scheduler, ManyCancellationsKeepTheOrder) {
  Scheduler s;
  Recorder r{&s, {}};
  std::vector<Tag> tags;
  tags.reserve(400);
  for (int i = 0; i < 400; ++i) tags.push_back(Tag{&r, i});
  std::vector<EventId> far;
  for (int i = 0; i < 200; ++i) far.push_back(s.at(1000 + (i % 7) * 10, record, &tags[i]));
  for (int i = 0; i < 200; ++i)
    if (i % 10 != 0) s.cancel(far[i]);
  // New events, some at the same deadlines as the survivors, some before them.
  for (int i = 200; i < 400; ++i) s.at(i % 2 ? 1000 + (i % 7) * 10 : i, record, &tags[i]);
  while (s.fire_next(INT64_MAX)) {
  }
  std::vector<std::pair<int, ns_t>> want;
  for (int i = 200; i < 400; i += 2) want.emplace_back(i, i);
  for (int t = 0; t < 7; ++t) {
    for (int i = 0; i < 200; i += 10)
      if (i % 7 == t) want.emplace_back(i, 1000 + t * 10);
    for (int i = 201; i < 400; i += 2)
      if (i % 7 == t) want.emplace_back(i, 1000 + t * 10);
  }
  EXPECT_EQ(r.fired, want);
  EXPECT_EQ(s.size(), 0u);
}

TEST(Scheduler, DoesNotFireBeyondTheLimit) {
  Scheduler s;
  Recorder r{&s, {}};
  Tag a{&r, 1};
  s.at(200, record, &a);
  EXPECT_FALSE(s.fire_next(199));
  EXPECT_EQ(s.now(), 0);
  EXPECT_TRUE(s.fire_next(200));
  EXPECT_EQ(s.now(), 200);
}

struct Ticker {
  Scheduler s;
  Periodic p;
  std::vector<ns_t> times;
  static void tick(void* ctx) {
    auto* t = static_cast<Ticker*>(ctx);
    t->times.push_back(t->s.now());
    t->p.rearm(t->s);
  }
};

TEST(Periodic, ExactFractionalPeriodDoesNotDrift) {
  Ticker t;
  // 1024 Hz: 976562.5 ns, a period that no whole nanosecond count matches.
  t.p.start(t.s, 0, 1000000000, 1024, &Ticker::tick, &t);
  while (t.s.fire_next(10 * kNsPerSecond)) {
  }
  // 0 .. 10 s inclusive: 10240 periods plus the tick at 0.
  ASSERT_EQ(t.times.size(), 10241u);
  EXPECT_EQ(t.times[1], 976563);  // rounded up to whole nanoseconds
  EXPECT_EQ(t.times[2], 1953125);
  EXPECT_EQ(t.times.back(), 10 * kNsPerSecond);
}

TEST(Periodic, NewPeriodStartsAtTheNextDeadline) {
  Ticker t;
  t.p.start(t.s, 100, 100, 1, &Ticker::tick, &t);
  ASSERT_TRUE(t.s.fire_next(100));  // tick at 100, next at 200 already scheduled
  t.p.set_period(50, 1);
  while (t.s.fire_next(400)) {
  }
  EXPECT_EQ(t.times, (std::vector<ns_t>{100, 200, 250, 300, 350, 400}));
}

TEST(Periodic, DeadlinesAreTheExactRoundedUpMultiplesOfThePeriod) {
  struct Rate {
    std::int64_t num, den;
  };
  // Whole, fractional, the PIT's 1193 counts (600000000 * 1193 / 715909 ns), a frame period
  // with a large denominator, and a period shorter than a nanosecond's remainder steps.
  for (const Rate& r : {Rate{1000, 1}, Rate{1000000000, 1024}, Rate{600000000LL * 1193, 715909},
                        Rate{14268465220LL, 1000001}, Rate{7, 3}}) {
    SCOPED_TRACE(r.num);
    Ticker t;
    t.p.start(t.s, 5, r.num, r.den, &Ticker::tick, &t);
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(t.s.fire_next(INT64_MAX));
    for (std::size_t n = 0; n < t.times.size(); n += 997) {
      const __int128 exact = static_cast<__int128>(n) * r.num;
      EXPECT_EQ(t.times[n], 5 + static_cast<ns_t>((exact + r.den - 1) / r.den)) << "tick " << n;
    }
    EXPECT_EQ(t.times.back(),
              5 + static_cast<ns_t>((static_cast<__int128>(99999) * r.num + r.den - 1) / r.den));
  }
}

}  // namespace
}  // namespace vpc
