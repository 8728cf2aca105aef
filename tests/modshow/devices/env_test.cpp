// The environment variables that choose a sound device, as one table of values: what each
// parser takes from them, including values that could not name real hardware.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "modshow/player/detect.h"

namespace modshow {
namespace {

// The BIOS printer table of the cases: LPT1 at 378h, LPT2 at 3BCh, no LPT3, LPT4 at 9FC0h (the
// extended BIOS data area's segment on machines that keep it there).
constexpr std::array<std::uint16_t, 4> kLpt = {0x378, 0x3BC, 0, 0x9FC0};

std::string hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

// What the parser of `var` makes of `value`, as text: "-" for not found, "speaker", a port,
// or port/line/channel for BLASTER.
std::string parse(const std::string& var, const std::string& value) {
  if (var == "ULTRASND") {
    const auto p = parseultrasnd(value);
    return p ? hex(*p) : "-";
  }
  if (var == "BLASTER") {
    dmasetting dma;  // channel 1, as the detection starts
    const auto b = parseblaster(value, dma);
    if (!b) return dma == dmasetting{} ? "-" : "- (dma changed)";
    return hex(b->port) + " I" + std::to_string(b->irq) + " D" + std::to_string(dma.dmachan) +
           " " + hex(dma.dmaport) + "/" + hex(dma.dmapage);
  }
  const auto p = parsedac(value, kLpt);
  if (!p) return "-";
  return *p == 0 ? "speaker" : hex(*p);
}

TEST(EnvironmentParsers, Table) {
  struct Case {
    const char* var;
    const char* value;
    const char* want;
  };
  const Case cases[] = {
      // ULTRASND: the second character of the first non-blank run is the port digit.
      {"ULTRASND", "240,1,1,11,5", "240"},
      {"ULTRASND", "  220,5,5,7,7", "220"},
      {"ULTRASND", "260", "260"},
      {"ULTRASND", "24", "-"},        // ends within its first three characters
      {"ULTRASND", "", "-"},
      {"ULTRASND", "2Z0,1", "-"},     // no digit where the port digit belongs
      {"ULTRASND", "2", "-"},
      {"ULTRASND", "     ", "-"},     // blanks only: no port character
      {"ULTRASND", "  2", "-"},       // the port character would be past the end
      // BLASTER: settings found by letter anywhere, upper case first.
      {"BLASTER", "A220 I5 D1 T3", "220 I5 D1 2/83"},
      {"BLASTER", "A240 I10 D3 T4", "240 I10 D3 6/82"},
      {"BLASTER", "A220 I2 D0", "220 I9 D0 0/87"},      // line 2 arrives as line 9
      {"BLASTER", "A220 I7", "220 I7 D1 2/83"},         // no D: channel 1
      {"BLASTER", "a220 i5 d3", "220 I5 D3 6/82"},      // lower case when upper is missing
      {"BLASTER", "T3 D1 I5 A260", "260 I5 D1 2/83"},   // any order
      {"BLASTER", "A220 I15", "220 I15 D1 2/83"},
      {"BLASTER", "A220 I0", "-"},                      // I0 needs a second digit
      {"BLASTER", "A220 I05", "220 I5 D1 2/83"},
      {"BLASTER", "A220 I00", "220 I7 D1 2/83"},        // line 0 raised by 7
      {"BLASTER", "A220 I5 D2", "220 I5 D1 2/83"},      // channel 2: the setting keeps channel 1
      {"BLASTER", "A220 I5 D7", "220 I5 D1 2/83"},
      {"BLASTER", "I5 D1", "-"},                        // no port
      {"BLASTER", "A220 D1", "-"},                      // no line
      {"BLASTER", "A2", "-"},                           // the port digit past the end
      {"BLASTER", "A2X0 I5", "-"},
      {"BLASTER", "A220 I", "-"},
      {"BLASTER", "A220 Ix", "-"},
      {"BLASTER", "A220 I16", "-"},                     // no such line
      {"BLASTER", "A220 I19 D3", "-"},                  // refused before the D setting
      {"BLASTER", "A220 I1", "-"},                      // I1 then the end: no second digit
      {"BLASTER", "", "-"},
      // DAC.
      {"DAC", "3BC", "3BC"},
      {"DAC", "378", "378"},
      {"DAC", " 278", "278"},
      {"DAC", "3785", "378"},         // a fourth character is not looked at
      {"DAC", "3BC;", "3BC"},          // a character below '0' ends the number
      {"DAC", "3bc", "-"},            // lower-case hexadecimal spoils the number
      {"DAC", "3G", "-"},
      {"DAC", "G", "-"},
      {"DAC", "0", "-"},              // port 0: not found
      {"DAC", "1", "speaker"},        // port 1 names the speaker
      {"DAC", "", "378"},
      {"DAC", "   ", "378"},
      {"DAC", "-", "378"},            // a first character below '0'
      {"DAC", "L0", "speaker"},
      {"DAC", "L1", "378"},           // the BIOS table's printers
      {"DAC", "l2", "3BC"},
      {"DAC", "L3", "-"},             // the BIOS lists no third printer
      {"DAC", "L4", "9FC0"},
      {"DAC", "L5", "-"},
      {"DAC", "L", "378"},            // nothing after the L
      {"DAC", "L ", "378"},
      {"DAC", "S", "speaker"},
      {"DAC", "s", "speaker"},
      {"DAC", "N", "speaker"},
      {"DAC", "n", "speaker"},
      {"DAC", "speaker", "speaker"},
      // Ports of the motherboard's own devices are never taken for a DAC.
      {"DAC", "20", "-"},             // interrupt controller
      {"DAC", "43", "-"},             // timer
      {"DAC", "61", "-"},             // speaker gate
      {"DAC", "FF", "-"},
      {"DAC", "100", "100"},
      // A character below '0' ends a number, any other non-digit spoils it; bytes of 80h and
      // up count as above '0' everywhere.
      {"DAC", "1,", "speaker"},
      {"DAC", "1;", "-"},
      {"DAC", "\xE9", "-"},
      {"DAC", "  \xC0" "378", "-"},
      {"DAC", "L\xE9", "-"},         // no printer number, not the end of the value
      {"DAC", "1\x80", "-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse(c.var, c.value), c.want) << c.var << "=" << c.value;
  // A BIOS table entry of 1 names the speaker, as the number 1 does.
  EXPECT_EQ(parsedac("L2", {0x378, 1, 0, 0}), 0u);
}

TEST(EnvironmentParsers, BlockLookup) {
  const std::string text = std::string("PATH=C:\\DOS") + '\0' + "DACX=1" + '\0' + "dac=2" + '\0' +
                           "DAC=3BC" + '\0' + "DAC=378" + '\0' + "BLASTER=" + '\0' + '\0' +
                           "\x01\x00" + "C:\\SHOW.EXE" + '\0';
  const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  EXPECT_EQ(envvalue(block, "DAC="), "3BC") << "the first match, name case-sensitive";
  EXPECT_EQ(envvalue(block, "BLASTER="), "") << "present with an empty value";
  EXPECT_EQ(envvalue(block, "ULTRASND="), std::nullopt);
  EXPECT_EQ(envvalue(block, "C:\\SHOW"), std::nullopt) << "the walk stops at the empty string";
  // A value whose NUL is not within the limit ends at the limit; one not ended within the
  // block ends with the block.
  const std::string longv = "DAC=" + std::string(300, '7');
  const std::span<const std::uint8_t> cut(reinterpret_cast<const std::uint8_t*>(longv.data()),
                                          longv.size());
  EXPECT_EQ(envvalue(cut, "DAC=", kEnvValueLimit)->size(), kEnvValueLimit);
  EXPECT_EQ(envvalue(cut, "DAC=")->size(), 300u);
  EXPECT_EQ(envvalue({}, "DAC="), std::nullopt);
}

}  // namespace
}  // namespace modshow
