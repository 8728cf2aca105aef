#include "vpc/host/keys.h"

#include <array>
#include <cctype>

#include "vpc/host/options.h"
#include "vpc/machine/machine.h"

namespace vpc::host {

const char* const kKeyNames =
    "a character, or space enter esc tab backspace comma up down left right home end pgup pgdn "
    "insert delete f1..f12 kp0..kp9 kp. kp/ kp* kp- kp+ kpenter; shift+, ctrl+ and alt+ before a key "
    "hold those down (ctrl+c, alt+x, shift+tab, ctrl+break)";

namespace {

struct NamedKey {
  const char* name;
  PcKey key;
};

constexpr std::array<NamedKey, 46> kNamed{{
    {"space", {0x39}},         {"enter", {0x1C}},         {"esc", {0x01}},           {"escape", {0x01}},
    {"tab", {0x0F}},           {"backspace", {0x0E}},     {"comma", {0x33}},         {"up", {0x48, true}},
    {"down", {0x50, true}},    {"left", {0x4B, true}},    {"right", {0x4D, true}},   {"home", {0x47, true}},
    {"end", {0x4F, true}},     {"pgup", {0x49, true}},    {"pgdn", {0x51, true}},    {"insert", {0x52, true}},
    {"delete", {0x53, true}},  {"f11", {make::kF11}},     {"f12", {make::kF12}},     {"kp0", {0x52}},
    {"kp1", {0x4F}},           {"kp2", {0x50}},           {"kp3", {0x51}},           {"kp4", {0x4B}},
    {"kp5", {0x4C}},           {"kp6", {0x4D}},           {"kp7", {0x47}},           {"kp8", {0x48}},
    {"kp9", {0x49}},           {"kp.", {0x53}},           {"kp/", {0x35, true}},     {"kp*", {0x37}},
    {"kp-", {0x4A}},           {"kp+", {0x4E}},           {"kpenter", {0x1C, true}}, {"break", {make::kScrollLock, true}},
    {"f1", {0x3B}},            {"f2", {0x3C}},            {"f3", {0x3D}},            {"f4", {0x3E}},
    {"f5", {0x3F}},            {"f6", {0x40}},            {"f7", {0x41}},            {"f8", {0x42}},
    {"f9", {0x43}},            {"f10", {0x44}},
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

std::optional<PcKey> named_key(std::string_view name) {
  for (const NamedKey& k : kNamed)
    if (equal_nocase(name, k.name)) return k.key;
  return std::nullopt;
}

}  // namespace

std::optional<CharKey> char_position(char c) {
  if (c == ' ') return CharKey{0x39, false};
  if (c == '\\' || c == '|') return CharKey{0x2B, c == '|'};
  for (const Row& r : kRows) {
    for (int i = 0; r.plain[i]; ++i) {
      const auto scan = static_cast<std::uint8_t>(r.first_scan + i);
      if (r.plain[i] == c) return CharKey{scan, false};
      if (r.shifted[i] == c) return CharKey{scan, true};
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> char_key(char c) {
  const auto pos = char_position(c);
  if (!pos) return std::nullopt;
  Shifts s;
  s.shift = pos->shift;
  const auto stroke = bios_keystroke({pos->make}, s);
  if (!stroke) return std::nullopt;
  return stroke->code;
}

KeyFault key_stroke(std::string_view name, Keystroke& out) {
  // The script types with Num Lock on, as the BIOS leaves it at start with an enhanced keyboard.
  Shifts s;
  s.num_lock = true;
  for (bool more = true; more;) {
    more = false;
    for (auto [prefix, flag] : {std::pair{"shift+", &s.shift}, {"ctrl+", &s.ctrl}, {"alt+", &s.alt}}) {
      const std::string_view p(prefix);
      if (name.size() > p.size() && equal_nocase(name.substr(0, p.size()), p)) {
        *flag = true;
        name.remove_prefix(p.size());
        more = true;
      }
    }
  }
  std::optional<PcKey> key;
  if (name.size() == 1) {
    if (const auto pos = char_position(name[0])) {
      key = PcKey{pos->make};
      s.shift = s.shift || pos->shift;
    }
  } else {
    key = named_key(name);
  }
  if (!key) return KeyFault::kUnknown;
  const auto stroke = bios_keystroke(*key, s);
  if (!stroke) return KeyFault::kTypesNothing;
  out = *stroke;
  return KeyFault::kNone;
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
    Keystroke k;
    switch (key_stroke(item.substr(colon + 1), k)) {
      case KeyFault::kNone: break;
      case KeyFault::kUnknown: return "--keys entry '" + std::string(item) + "' names no known key";
      case KeyFault::kTypesNothing:
        return "--keys entry '" + std::string(item) + "' is a key a PC keyboard types nothing with";
    }
    out.push_back({t, k.code, k.ctrl_break});
    pos = end + 1;
  }
  return "";
}

void press_key(Machine& m, const Keystroke& k) {
  if (k.ctrl_break) m.bios.ctrl_break();
  else if (!m.keyboard.push(k.code)) return;  // a full buffer loses the key, as a PC's does
  m.log.add(m.now(), "key", {EventLog::hex(k.code)});
}

void KeyScript::start(Machine& m, const std::vector<ScriptedKey>& keys, bool last_keys) {
  presses_.clear();
  presses_.reserve(keys.size());  // the events point into this vector: no reallocation after
  ns_t latest = -1;
  std::size_t last = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    presses_.push_back({&m, {keys[i].code, keys[i].ctrl_break}, false});
    if (keys[i].time >= latest) latest = keys[i].time, last = i;
  }
  if (last_keys && presses_.empty()) m.keyboard.set_no_more_keys(true);
  if (last_keys && !presses_.empty()) presses_[last].last = true;
  for (std::size_t i = 0; i < keys.size(); ++i) m.sched.at(keys[i].time, &fire, &presses_[i]);
}

void KeyScript::fire(void* ctx) {
  const Press& p = *static_cast<const Press*>(ctx);
  press_key(*p.m, p.stroke);
  if (p.last) p.m->keyboard.set_no_more_keys(true);
}

}  // namespace vpc::host
