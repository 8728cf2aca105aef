// The port bus with handlers bound to a device's member functions, and the event log's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vpc/core/event_log.h"
#include "vpc/core/ports.h"

namespace vpc {
namespace {

// A device that notes every access it serves; reads answer from the port number.
class Probe {
 public:
  std::vector<std::string> seen;
  std::uint8_t read(std::uint16_t p) {
    seen.push_back("r" + std::to_string(p));
    return static_cast<std::uint8_t>(p);
  }
  void write(std::uint16_t p, std::uint8_t v) {
    seen.push_back("w" + std::to_string(p) + "=" + std::to_string(v));
  }
  std::uint16_t read16(std::uint16_t p) {
    seen.push_back("R" + std::to_string(p));
    return static_cast<std::uint16_t>(p * 3);
  }
  void write16(std::uint16_t p, std::uint16_t v) {
    seen.push_back("W" + std::to_string(p) + "=" + std::to_string(v));
  }
};

TEST(PortBus, MemberHandlersServeByteAndWordAccesses) {
  Probe bytes, words;
  PortBus bus;
  bus.claim_range(0x220, 2, port_handler<&Probe::read, &Probe::write>(&bytes));
  bus.claim(0x240, port_handler<&Probe::read, &Probe::write, &Probe::read16, &Probe::write16>(&words));

  // Accesses in order (braced lists evaluate left to right): what each returned, what it should
  // return (0 for writes), the device that should serve it and the calls it should see.
  struct Case {
    const char* what;
    std::uint32_t got, want;
    Probe* device;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"byte read", bus.read8(0x221), 0x21, &bytes, {"r545"}},
      {"byte write", (bus.write8(0x220, 7), 0u), 0, &bytes, {"w544=7"}},
      // Without word handlers a word is two byte accesses, low port first.
      {"word read as bytes", bus.read16(0x220), 0x2120, &bytes, {"r544", "r545"}},
      {"word write as bytes", (bus.write16(0x220, 0x1234), 0u), 0, &bytes, {"w544=52", "w545=18"}},
      {"word read", bus.read16(0x240), 576 * 3, &words, {"R576"}},
      {"word write", (bus.write16(0x240, 0xBEEF), 0u), 0, &words, {"W576=48879"}},
      {"byte read beside word handlers", bus.read8(0x240), 0x40, &words, {"r576"}},
      // An unclaimed port reads FFh and ignores writes.
      {"unclaimed", bus.read8(0x222), 0xFF, nullptr, {}},
  };
  std::size_t from_bytes = 0, from_words = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.want);
    if (!c.device) continue;
    std::size_t& from = c.device == &bytes ? from_bytes : from_words;
    ASSERT_LE(from + c.seen.size(), c.device->seen.size());
    const auto first = c.device->seen.begin() + static_cast<long>(from);
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(c.seen.size())), c.seen);
    from += c.seen.size();
  }
  EXPECT_EQ(from_bytes, bytes.seen.size());
  EXPECT_EQ(from_words, words.seen.size());
}

TEST(EventLog, LinesCarryTheTimeNameAndFieldsHoweverTheFieldsAreGiven) {
  EventLog log;
  log.add(5 * kNsPerMs, "ignored", {"x"});  // nothing while disabled
  log.enable(true);
  log.add(1'234'567'891, "plain");
  log.add(70'000, "mode", {EventLog::hex(0x13)});
  const std::vector<std::string> fields = {"section", "4", EventLog::dec(-2)};
  log.add(2 * kNsPerSecond + 999, "frames", fields);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"1234.567\tplain", "0.070\tmode\t13",
                                                   "2000.000\tframes\tsection\t4\t-2"}));
}

}  // namespace
}  // namespace vpc
