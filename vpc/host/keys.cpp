/*
 * Turns key names and scripted --keys entries into BIOS keystrokes and feeds them to the machine
 * at their virtual times. parse_keys splits the comma-separated T:KEY list, and key_stroke strips
 * the shift+/ctrl+/alt+ prefixes. It resolves a single character through the typing table and a
 * longer name through the keyboard table. KeyScript::start schedules one Press per key, whose fire
 * pushes it into the keyboard buffer and logs it. The scheduled events point into presses_, so it
 * is reserved once and must not grow after start.
 */
#include "vpc/host/keys.h"

#include <cctype>
#include <cstdio>

#include "vpc/host/options.h"
#include "vpc/machine/machine.h"

namespace vpc::host {

const char* const kKeyNames =
    "a character, or space enter esc tab backspace comma up down left right home end pgup pgdn "
    "insert delete f1..f12 prtsc kp0..kp9 kp. kp/ kp* kp- kp+ kpenter; shift+, ctrl+ and alt+ before a key "
    "hold those down (ctrl+c, alt+x, shift+tab, ctrl+break, ctrl+prtsc, alt+kp6)";

namespace {

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The key that `name` names: one of the names in the keyboard's table.
std::optional<PcKey> named_key(std::string_view name) {
  for (const PcKeyInfo& k : kPcKeyboard) {
    // k.names holds the key's names separated by spaces; each word is compared in turn, and the
    // loop ends after the last one, which has no space after it.
    for (std::string_view names = k.names; !names.empty();) {
      const std::size_t space = names.find(' ');
      if (equal_nocase(name, names.substr(0, space))) return k.key;
      names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<CharKey> char_position(char c) {
  bool shift = false;
  // pc_key_typing sets shift when the character needs Shift held on its key.
  const PcKeyInfo* k = pc_key_typing(c, shift);
  if (!k) return std::nullopt;
  return CharKey{k->key.make, shift};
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
  // Passes repeat until one strips nothing, so prefixes may come in any order: "alt+ctrl+x" loses
  // alt+ in the first pass and ctrl+ in the second, leaving "x".
  for (bool more = true; more;) {
    more = false;
    for (auto [prefix, flag] : {std::pair{"shift+", &s.shift}, {"ctrl+", &s.ctrl}, {"alt+", &s.alt}}) {
      const std::string_view p(prefix);
      // The name must be longer than the prefix, so "ctrl+" alone stays a name, while "shift++"
      // strips to the character "+".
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
      // A Shift the character needs is added to any shift+ prefix that was given.
      s.shift = s.shift || pos->shift;
    }
  } else {
    key = named_key(name);
  }
  if (!key) return KeyFault::kUnknown;
  // Alt with a keypad digit types the character of that number, stored when Alt is let go,
  // as the window does; 0 stores nothing.
  if (const int digit = keypad_digit(*key); s.alt && !s.ctrl && digit >= 0) {
    if (digit == 0) return KeyFault::kTypesNothing;
    out = Keystroke{static_cast<std::uint16_t>(digit), false};
    return KeyFault::kNone;
  }
  const auto stroke = bios_keystroke(*key, s);
  if (!stroke) return KeyFault::kTypesNothing;
  out = *stroke;
  return KeyFault::kNone;
}

std::string parse_keys(std::string_view list, std::vector<ScriptedKey>& out) {
  if (list.empty()) return "--keys needs T:KEY entries";
  std::size_t pos = 0;
  // Using <= here means a trailing comma yields an empty last item, which is refused for having no
  // colon: "1:a," fails on its second entry.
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
  // Ctrl-Break goes to the BIOS and is always logged; any other key is logged only once the buffer
  // has taken it.
  if (k.ctrl_break) m.bios.ctrl_break();
  else if (!m.keyboard.push(k.code)) return;  // a full buffer loses the key, as a PC's does
  char word[8];
  std::snprintf(word, sizeof word, "%04X", k.code);
  m.log.add(m.now(), "key", {word});
}

void KeyScript::start(Machine& m, const std::vector<ScriptedKey>& keys, bool last_keys) {
  presses_.clear();
  presses_.reserve(keys.size());  // the events point into this vector: no reallocation after
  ns_t latest = -1;
  std::size_t last = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    presses_.push_back({&m, {keys[i].code, keys[i].ctrl_break}, false});
    // Using >= means that among entries with the latest time, the one listed last gets the last
    // flag.
    if (keys[i].time >= latest) latest = keys[i].time, last = i;
  }
  // With no scripted keys at all, the keyboard learns at once that none will come.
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
