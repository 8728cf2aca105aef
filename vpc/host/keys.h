// Keys as the BIOS buffer holds them (scan code << 8 | ASCII): names and characters of the
// --keys option, and the script that presses them at their virtual times.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vpc/core/clock.h"

namespace vpc {
class Machine;
}

namespace vpc::host {

struct ScriptedKey {
  ns_t time;
  std::uint16_t code;
};

// A key by name (space, enter, esc, tab, backspace, comma, up, down, left, right, f1..f10)
// or as one printable character; nullopt when unknown.
std::optional<std::uint16_t> key_code(std::string_view name);
// The BIOS code of a printable ASCII character on a US keyboard; nullopt for others.
std::optional<std::uint16_t> char_key(char c);

// Parses "T:KEY,T:KEY,..." (T in virtual seconds) and appends to out. Returns "" or a message.
std::string parse_keys(std::string_view list, std::vector<ScriptedKey>& out);

// Presses a key now: into the BIOS buffer, and a `key` event into the log.
void press_key(Machine& m, std::uint16_t code);

// Schedules the scripted presses on the machine's clock. The script must outlive the run.
class KeyScript {
 public:
  // `last_keys`: no key comes after the script's (a headless run); the keyboard says so once
  // the last one has been pressed.
  void start(Machine& m, const std::vector<ScriptedKey>& keys, bool last_keys = false);

 private:
  struct Press {
    Machine* m;
    std::uint16_t code;
    bool last;
  };
  static void fire(void* ctx);
  std::vector<Press> presses_;
};

}  // namespace vpc::host
