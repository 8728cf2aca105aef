// The flash procedure on a virtual machine with a 70 Hz frame tick: which DAC entries turn
// white (or grey) and for how many ticks, the order of several requests, the exact restore.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"
#include "vpc/pc.h"
#include "xmshow/show/entry.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/script.h"
#include "xmshow/show/show.h"

namespace {

using Dac = std::array<std::uint8_t, 768>;

// A machine in mode 13h with a known palette and a frame tick at 70 Hz that keeps, at every
// tick, what the DAC held (the colours of the frame about to be shown).
struct FlashRig {
  FlashRig() {
    xmshow::reset_program_data();
    m.log.enable(true);
    vpc::Regs r;
    r.set_ax(0x13);
    vpc::int86(0x10, r);
    for (int i = 0; i < 768; ++i) original[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 5 + 1) % 64);
    xmshow::set_dac_range(original.data(), 0, 768);
    // The first tick comes after the flash has saved and set the DAC (1.5 ms of port access).
    tick.start(m.sched, m.now() + 5 * vpc::kNsPerMs, vpc::kNsPerSecond, 70, &on_tick, this);
  }
  static void on_tick(void* ctx) {
    auto& rig = *static_cast<FlashRig*>(ctx);
    rig.tick.rearm(rig.m.sched);
    xmshow::on_frame_tick();
    rig.seen.push_back(rig.m.vga.dac());
    if (rig.raise_on_first_tick && rig.seen.size() == 1) xmshow::show_state.flash_request[4] = 1;
  }
  std::vector<std::string> flash_lines() const {
    std::vector<std::string> out;
    for (const std::string& l : m.log.lines())
      if (l.find("\tflash\t") != std::string::npos) out.push_back(l.substr(l.find("\tflash\t") + 1));
    return out;
  }
  vpc::Machine m;
  vpc::Periodic tick;
  Dac original{};
  std::vector<Dac> seen;
  bool raise_on_first_tick = false;
};

struct Flash {
  int first, bytes, level;
};

void expect_flash_frame(const Dac& dac, const Dac& original, const Flash& f, const std::string& what) {
  for (int i = 0; i < 768; ++i) {
    const bool inside = i >= 3 * f.first && i < 3 * f.first + f.bytes;
    ASSERT_EQ(dac[static_cast<std::size_t>(i)], inside ? f.level : original[static_cast<std::size_t>(i)])
        << what << ", DAC byte " << i;
  }
}

TEST(Flash, EachKindWhitensItsRangeForTwoTicksAndRestoresThePalette) {
  struct Case {
    const char* name;
    xmshow::step_kind kind;
    std::vector<int> requests;  // flash_request numbers 1-5, or 0 for the kind's own flag
    std::vector<Flash> flashes;
    std::vector<std::string> log;
  };
  using K = xmshow::step_kind;
  const std::vector<Case> cases = {
      {"F 5 and 1", K::flash_F, {1, 5}, {{0, 768, 63}, {0, 768, 50}}, {"flash\tF\t0\t768", "flash\tF\t0\t768"}},
      {"F all", K::flash_F, {1, 2, 3, 4, 5},
       {{0, 768, 63}, {0, 768, 60}, {0, 768, 57}, {0, 768, 54}, {0, 768, 50}}, {}},
      {"F 3", K::flash_F, {3}, {{0, 768, 57}}, {"flash\tF\t0\t768"}},
      {"U", K::flash_U, {0}, {{128, 384, 63}}, {"flash\tU\t128\t384"}},
      {"M", K::flash_M, {0}, {{64, 192, 63}}, {"flash\tM\t64\t192"}},
      {"L", K::flash_L, {0}, {{0, 384, 63}}, {"flash\tL\t0\t384"}},
      {"F none", K::flash_F, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlashRig rig;
    auto& s = xmshow::show_state;
    for (int n : c.requests) {
      if (n > 0) s.flash_request[n - 1] = 1;
      if (c.kind == K::flash_U) s.white_flash_upper = 1;
      if (c.kind == K::flash_M) s.white_flash_middle = 1;
      if (c.kind == K::flash_L) s.white_flash_lower = 1;
    }
    const vpc::ns_t start = rig.m.now();
    xmshow::run_step({c.kind});
    ASSERT_EQ(rig.seen.size(), 2 * c.flashes.size());
    EXPECT_EQ(s.frame_tick, 2 * c.flashes.size());
    for (std::size_t j = 0; j < c.flashes.size(); ++j) {
      expect_flash_frame(rig.seen[2 * j], rig.original, c.flashes[j], "first tick of flash " + std::to_string(j));
      expect_flash_frame(rig.seen[2 * j + 1], rig.original, c.flashes[j], "second tick of flash " + std::to_string(j));
    }
    EXPECT_EQ(rig.m.vga.dac(), rig.original);
    for (std::uint32_t r : s.flash_request) EXPECT_EQ(r, 0u);
    EXPECT_EQ(s.white_flash_upper + s.white_flash_middle + s.white_flash_lower, 0u);
    if (!c.log.empty()) {
      EXPECT_EQ(rig.flash_lines(), c.log);
    }
    EXPECT_EQ(rig.flash_lines().size(), c.flashes.size());
    if (c.flashes.empty()) {
      EXPECT_LT(rig.m.now() - start, vpc::kNsPerMs);  // only the tests
    }
  }
}

TEST(Flash, ARequestRaisedDuringItsOwnFlashIsAbsorbed) {
  FlashRig rig;
  rig.raise_on_first_tick = true;
  xmshow::show_state.flash_request[4] = 1;
  xmshow::run_step({xmshow::step_kind::flash_F});
  EXPECT_EQ(rig.seen.size(), 2u);
  EXPECT_EQ(xmshow::show_state.flash_request[4], 0u);
  EXPECT_EQ(rig.m.vga.dac(), rig.original);
}

TEST(Flash, OtherKindsAreLeftPendingForTheSectionThatServesThem) {
  FlashRig rig;
  auto& s = xmshow::show_state;
  s.flash_request[2] = 1;
  s.white_flash_lower = 1;
  xmshow::run_step({xmshow::step_kind::flash_U});
  xmshow::run_step({xmshow::step_kind::flash_M});
  EXPECT_TRUE(rig.seen.empty());
  EXPECT_EQ(s.flash_request[2], 1u);
  EXPECT_EQ(s.white_flash_lower, 1u);
}

}  // namespace
