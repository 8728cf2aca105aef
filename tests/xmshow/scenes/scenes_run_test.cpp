// The show on a virtual machine up to the end of the tunnel sprite section: every section
// these scenes draw shows a picture that is neither black nor a single colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"
#include "vpc/pc.h"
#include "vpc/soundkit/soundkit.h"
#include "xmshow/show/entry.h"

namespace {

struct Sample {
  double ms;
  std::size_t colours;  // distinct RGB colours in the frame
};

// Counts the colours of every 20th frame.
struct Sampler : vpc::FrameSink {
  std::vector<Sample> samples;
  std::vector<std::uint32_t> colours;
  bool wants(std::uint64_t number) override { return number % 20 == 0; }
  void frame(const vpc::Frame& f) override {
    colours.clear();
    for (std::size_t i = 0; i + 2 < f.rgb.size(); i += 3)
      colours.push_back(static_cast<std::uint32_t>(f.rgb[i] << 16 | f.rgb[i + 1] << 8 | f.rgb[i + 2]));
    std::sort(colours.begin(), colours.end());
    const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
    samples.push_back({static_cast<double>(f.time) / vpc::kNsPerMs, static_cast<std::size_t>(distinct)});
  }
};

TEST(ScenesRun, EachSectionOfTheseScenesDrawsAPicture) {
  vpc::MachineConfig cfg;
  cfg.data_dir = std::string(SHOWS_BINARY_DIR) + "/data/xmshow";
  cfg.settings.insert_or_assign("setup", std::string("auto"));
  vpc::Machine m(cfg);
  m.set_console([](int, std::string_view) {});
  m.log.enable(true);
  xmshow::reset_program_data();
  Sampler sampler;
  m.vga.set_frame_sink(&sampler);
  // Stop a little after section 35 has begun (position 73).
  struct Stopper {
    vpc::Machine* m;
    static void check(void* ctx) {
      auto* s = static_cast<Stopper*>(ctx);
      const auto& lines = s->m->log.lines();
      if (!lines.empty() && lines.back().find("\tsection\t35\t") != std::string::npos) throw vpc::HostStop{0};
      s->m->sched.at(s->m->now() + vpc::kNsPerSecond / 10, &Stopper::check, ctx);
    }
  } stopper{&m};
  m.sched.at(vpc::kNsPerSecond, &Stopper::check, &stopper);
  try {
    xmshow::main();
  } catch (const vpc::HostStop&) {
    vpc::sound_close();
  }
  m.vga.set_frame_sink(nullptr);

  std::map<int, std::pair<double, double>> sections;  // number -> [start, end) in ms
  int last = 0;
  for (const std::string& line : m.log.lines()) {
    std::istringstream in(line);
    double ms;
    std::string name;
    int number;
    if (!(in >> ms >> name) || name != "section" || !(in >> number)) continue;
    if (last) sections[last].second = ms;
    sections[number] = {ms, 1e18};
    last = number;
  }
  ASSERT_TRUE(sections.count(35)) << "the run did not reach section 35";
  for (const int n : {1, 2, 15, 25, 26, 29, 30, 31, 32, 33, 34}) {
    const auto [from, to] = sections[n];
    std::size_t best = 0, frames = 0;
    for (const Sample& s : sampler.samples)
      if (s.ms >= from && s.ms < to) best = std::max(best, s.colours), ++frames;
    EXPECT_GE(frames, 10u) << "section " << n;
    EXPECT_GE(best, 8u) << "section " << n;
  }
}

}  // namespace
