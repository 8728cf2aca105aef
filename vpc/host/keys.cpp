#include "vpc/host/keys.h"

#include <array>
#include <cctype>

#include "vpc/host/options.h"
#include "vpc/machine/machine.h"

namespace vpc::host {

namespace {

struct NamedKey {
  const char* name;
  std::uint16_t code;
};

constexpr std::array<NamedKey, 21> kNamed{{
    {"space", 0x3920},     {"enter", 0x1C0D}, {"esc", 0x011B},   {"tab", 0x0F09},
    {"backspace", 0x0E08}, {"comma", 0x332C}, {"up", 0x4800},    {"down", 0x5000},
    {"left", 0x4B00},      {"right", 0x4D00}, {"f1", 0x3B00},    {"f2", 0x3C00},
    {"f3", 0x3D00},        {"f4", 0x3E00},    {"f5", 0x3F00},    {"f6", 0x4000},
    {"f7", 0x4100},        {"f8", 0x4200},    {"f9", 0x4300},    {"f10", 0x4400},
    {"escape", 0x011B},
}};

// US layout, scan code set 1: each row's unshifted and shifted characters.
struct Row {
  std::uint8_t first_scan;
  const char* plain;
  const char* shifted;
};
constexpr std::array<Row, 4> kRows{{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2C, "zxcvbnm,./", "ZXCVBNM<>?"},
}};

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<std::uint16_t> char_key(char c) {
  const auto code = [](std::uint8_t scan, char ch) {
    return static_cast<std::uint16_t>(scan << 8 | static_cast<std::uint8_t>(ch));
  };
  if (c == ' ') return code(0x39, c);
  if (c == '\\' || c == '|') return code(0x2B, c);
  for (const Row& r : kRows) {
    for (int i = 0; r.plain[i]; ++i)
      if (r.plain[i] == c || r.shifted[i] == c) return code(static_cast<std::uint8_t>(r.first_scan + i), c);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> key_code(std::string_view name) {
  if (name.size() == 1) return char_key(name[0]);
  for (const NamedKey& k : kNamed)
    if (equal_nocase(name, k.name)) return k.code;
  return std::nullopt;
}

std::string parse_keys(std::string_view list, std::vector<ScriptedKey>& out) {
  if (list.empty()) return "--keys needs T:KEY entries";
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = list.find(',', pos);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view item = list.substr(pos, end - pos);
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos)
      return "--keys entry '" + std::string(item) + "' is not T:KEY";
    ns_t t = 0;
    if (parse_seconds(item.substr(0, colon), 1000000, t) != SecondsFault::kNone)
      return "--keys entry '" + std::string(item) + "' has a bad time";
    const auto code = key_code(item.substr(colon + 1));
    if (!code) return "--keys entry '" + std::string(item) + "' names no known key";
    out.push_back({t, *code});
    pos = end + 1;
  }
  return "";
}

void press_key(Machine& m, std::uint16_t code) {
  m.keyboard.push(code);
  m.log.add(m.now(), "key", {EventLog::hex(code)});
}

void KeyScript::start(Machine& m, const std::vector<ScriptedKey>& keys, bool last_keys) {
  presses_.clear();
  presses_.reserve(keys.size());  // the events point into this vector: no reallocation after
  ns_t latest = -1;
  std::size_t last = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    presses_.push_back({&m, keys[i].code, false});
    if (keys[i].time >= latest) latest = keys[i].time, last = i;
  }
  if (last_keys && presses_.empty()) m.keyboard.set_no_more_keys(true);
  if (last_keys && !presses_.empty()) presses_[last].last = true;
  for (std::size_t i = 0; i < keys.size(); ++i) m.sched.at(keys[i].time, &fire, &presses_[i]);
}

void KeyScript::fire(void* ctx) {
  const Press& p = *static_cast<const Press*>(ctx);
  press_key(*p.m, p.code);
  if (p.last) p.m->keyboard.set_no_more_keys(true);
}

}  // namespace vpc::host
