// The per-run figure: frames presented and virtual seconds of each section or part run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vpc/pc.h"

namespace vpc {
namespace {

TEST(RunMeter, EachRunLogsItsFramesSecondsAndRateWhereTheNextBeginsOrAtTheEnd) {
  Machine m;
  m.log.enable(true);
  cli();
  m.sched.set_now(0);
  frame_presented();  // before any run: counted nowhere
  begin_run("section", "1");
  for (int i = 0; i < 35; ++i) {
    work(Work::effect_pixel, 10'000);  // 1 ms
    frame_presented();
  }
  work(Work::effect_pixel, 10'000 * 465);  // 0.5 s in all
  begin_run("section", "2");
  work(Work::effect_pixel, 10'000 * 250);
  m.runs.end(m.log, now());
  m.runs.end(m.log, now());  // nothing open: nothing more
  const std::vector<std::string> expected = {
      "500.000\tframes\tsection\t1\t35\t0.500\t70.0",
      "750.000\tframes\tsection\t2\t0\t0.250\t0.0",
  };
  EXPECT_EQ(m.log.lines(), expected);
}

TEST(RunMeter, ARunOfNoTimeHasNoRate) {
  Machine m;
  m.log.enable(true);
  begin_run("part", "7");
  frame_presented();
  begin_run("part", "8");
  ASSERT_EQ(m.log.lines().size(), 1u);
  EXPECT_NE(m.log.lines()[0].find("\tframes\tpart\t7\t1\t0.000\t0.0"), std::string::npos);
}

}  // namespace
}  // namespace vpc
