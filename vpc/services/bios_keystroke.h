// What the BIOS keyboard interrupt stores in the key buffer when a key of a 101/102-key AT
// keyboard is pressed: scan code in the high byte, character in the low byte, chosen by the
// shift keys and Num Lock as an enhanced-keyboard BIOS chooses it.
//
// Keys only the enhanced keyboard has are stored the way such a BIOS marks them, so that the
// two reads of INT 16h can tell them apart (bios_keyboard.cpp): a grey key of the separate
// cursor block keeps E0h as its character (grey Home is 47E0), grey Enter and grey / keep E0h
// as their scan code (E00D, E02F), and keys an 84-key keyboard's BIOS stored nothing for carry
// F0h as their character: a few Alt combinations (Alt+Esc is 01F0) and keypad 5 with Num Lock
// off (4CF0).
#pragma once
#include <cstdint>
#include <optional>

#include "vpc/services/pc_keyboard.h"

namespace vpc {

struct Shifts {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
};

// What a press stores; Ctrl+Break stores nothing of its own (`ctrl_break`: the BIOS empties
// the buffer, raises INT 1Bh and stores 0000h).
struct Keystroke {
  std::uint16_t code = 0;
  bool ctrl_break = false;
  bool operator==(const Keystroke&) const = default;
};

// The stroke a press stores; nullopt when the BIOS stores nothing for it (a shift or lock key,
// a combination the BIOS leaves out such as Ctrl+1, or Alt with a keypad digit, which begins a
// character typed by its number). Ctrl with Scroll Lock, or Ctrl+Pause (which the keyboard
// sends as E0 46), is Ctrl+Break.
std::optional<Keystroke> bios_keystroke(PcKey key, const Shifts& s);

// The key as INT 16h functions 00h/01h give it, which serve programs written for the 84-key
// keyboard: grey keys become their keypad twins, and keys that keyboard cannot type give
// nullopt (the BIOS passes over them).
std::optional<std::uint16_t> standard_key(std::uint16_t stored);
// The key as functions 10h/11h give it: as stored, but for the F0h marks, which read as 00h.
std::uint16_t enhanced_key(std::uint16_t stored);

}  // namespace vpc
