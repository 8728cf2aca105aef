// The environment variables that name a sound device: ULTRASND, BLASTER and DAC.
#include <algorithm>

#include "modshow/player/detect.h"

namespace modshow {

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }

// The character at index i, NUL past the end (the value ends at its NUL).
char at(std::string_view v, std::size_t i) { return i < v.size() ? v[i] : '\0'; }

// Whether a character is below '0' as a byte value: NUL, blanks and punctuation are; bytes of
// 80h and up (national letters) are not.
bool below0(char c) { return static_cast<unsigned char>(c) < '0'; }

std::size_t firstnonblank(std::string_view v) {
  std::size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  return i;
}

// Where a BLASTER setting's letter stands: the upper-case letter anywhere in the value, else
// the lower-case one.
std::optional<std::size_t> setting(std::string_view v, char upper) {
  std::size_t i = v.find(upper);
  if (i == std::string_view::npos) i = v.find(static_cast<char>(upper - 'A' + 'a'));
  if (i == std::string_view::npos) return std::nullopt;
  return i;
}

// Value of a hexadecimal digit of the DAC variable (0-9 and upper-case A-F), or -1.
int hexdigit(char c) {
  if (isdigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::uint32_t kDefaultDac = 0x378;

}  // namespace

std::optional<std::string_view> envvalue(std::span<const std::uint8_t> block,
                                         std::string_view nameeq, std::size_t limit) {
  std::size_t i = 0;
  // The block ends with an empty string.
  while (i < block.size() && block[i] != 0) {
    std::size_t end = i;
    while (end < block.size() && block[end] != 0) ++end;
    const std::string_view s(reinterpret_cast<const char*>(block.data() + i), end - i);
    if (s.substr(0, nameeq.size()) == nameeq) {
      std::string_view value = s.substr(nameeq.size());
      if (limit != 0) value = value.substr(0, limit);
      return value;
    }
    i = end + 1;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> parseultrasnd(std::string_view value) {
  // The value must reach past its third character; the port digit is the second character of
  // the first non-blank run ("240,..." -> '4').
  if (value.size() < 3) return std::nullopt;
  const std::size_t i = firstnonblank(value) + 1;
  if (!isdigit(at(value, i))) return std::nullopt;
  return 0x200u + 0x10u * static_cast<std::uint32_t>(value[i] - '0');
}

std::optional<blaster> parseblaster(std::string_view value, dmasetting& dma) {
  blaster b;
  const auto a = setting(value, 'A');
  if (!a) return std::nullopt;
  // 'A220': the middle digit of the three gives the port.
  const char pd = at(value, *a + 2);
  if (!isdigit(pd)) return std::nullopt;
  b.port = 0x200u + 0x10u * static_cast<std::uint32_t>(pd - '0');

  const auto i = setting(value, 'I');
  if (!i) return std::nullopt;
  const char d1 = at(value, *i + 1);
  const char d2 = at(value, *i + 2);
  if (!isdigit(d1)) return std::nullopt;
  std::uint32_t line = static_cast<std::uint32_t>(d1 - '0');
  if (line <= 1) {
    // 'I10' .. 'I15' (and 'I05'): two digits.
    if (!isdigit(d2)) return std::nullopt;
    line = 10 * line + static_cast<std::uint32_t>(d2 - '0');
  }
  if (line <= 2) line += 7;  // 'I2' is the cascade: the card's line 2 arrives as line 9
  if (line > 15) return std::nullopt;
  b.irq = line;

  if (const auto d = setting(value, 'D')) {
    switch (at(value, *d + 1)) {
      case '0': dma = dmatab[2]; break;
      case '1': dma = dmatab[0]; break;
      case '3': dma = dmatab[1]; break;
      default: break;  // a channel the card cannot use: the setting keeps channel 1
    }
  }
  return b;
}

std::optional<std::uint32_t> parsedac(std::string_view value,
                                      const std::array<std::uint16_t, 4>& lpt) {
  const std::size_t i = firstnonblank(value);
  const char c = at(value, i);
  std::uint32_t port = 0;  // 0 after the parse: no port named
  bool speaker = false;
  if (c == '\0') {
    port = kDefaultDac;
  } else if (c == 'L' || c == 'l') {
    const auto n = static_cast<unsigned char>(at(value, i + 1));
    if (n < '0') {
      port = kDefaultDac;
    } else if (n == '0') {
      speaker = true;
    } else if (n <= '4') {
      port = lpt[static_cast<std::size_t>(n - '1')];  // 0 when the BIOS lists no such printer
    } else {
      return std::nullopt;
    }
  } else if (c == 'S' || c == 's' || c == 'N' || c == 'n') {
    speaker = true;
  } else if (below0(c)) {
    port = kDefaultDac;
  } else {
    // One to three hexadecimal digits; a character below '0' ends the number, any other
    // character spoils it; a fourth character is not looked at.
    if (hexdigit(c) < 0) return std::nullopt;
    port = static_cast<std::uint32_t>(hexdigit(c));
    for (std::size_t k = 1; k < 3; ++k) {
      const char e = at(value, i + k);
      if (below0(e)) break;
      if (hexdigit(e) < 0) return std::nullopt;
      port = port * 16 + static_cast<std::uint32_t>(hexdigit(e));
    }
  }
  // Port 1, however named (a number or the BIOS table), also means the speaker.
  if (speaker || port == 1) return 0u;
  if (port < kMinDacPort) return std::nullopt;  // none, or a motherboard port
  return port;
}

}  // namespace modshow
