// Keys as the BIOS buffer holds them (scan code << 8 | ASCII): names and characters of the
// --keys option, and the script that presses them at their virtual times.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vpc/core/clock.h"
#include "vpc/services/bios_keystroke.h"

namespace vpc {
class Machine;
}

namespace vpc::host {

struct ScriptedKey {
  ns_t time;
  std::uint16_t code;
  bool ctrl_break = false;
};

// The names --keys takes, for --help and messages.
extern const char* const kKeyNames;

// The key of a US keyboard that types a printable ASCII character, and whether it takes Shift;
// nullopt for other characters.
struct CharKey {
  std::uint8_t make;
  bool shift;
};
std::optional<CharKey> char_position(char c);
// The BIOS code of a printable ASCII character on a US keyboard; nullopt for others.
std::optional<std::uint16_t> char_key(char c);

// A key by name, with modifiers before it (`ctrl+c`, `alt+x`, `shift+f1`, `alt+kp6`): what the
// BIOS stores for it, typed with Num Lock on. KeyFault tells an unknown name from a known key
// the BIOS stores nothing for (`ctrl+1`, `ctrl+alt+delete`, `alt+kp0`).
enum class KeyFault { kNone, kUnknown, kTypesNothing };
KeyFault key_stroke(std::string_view name, Keystroke& out);

// Parses "T:KEY,T:KEY,..." (T in virtual seconds) and appends to out. Returns "" or a message.
std::string parse_keys(std::string_view list, std::vector<ScriptedKey>& out);

// Presses a key now: into the BIOS buffer (Ctrl+Break as the BIOS handles it), and a `key`
// event with the stored word into the log; a key the full buffer has no room for is lost.
void press_key(Machine& m, const Keystroke& k);

// Schedules the scripted presses on the machine's clock. The script must outlive the run.
class KeyScript {
 public:
  // `last_keys`: no key comes after the script's (a headless run); the keyboard says so once
  // the last one has been pressed.
  void start(Machine& m, const std::vector<ScriptedKey>& keys, bool last_keys = false);

 private:
  struct Press {
    Machine* m;
    Keystroke stroke;
    bool last;
  };
  static void fire(void* ctx);
  std::vector<Press> presses_;
};

}  // namespace vpc::host
