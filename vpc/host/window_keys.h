// The window's keyboard: SDL's key and text events turned into what a PC keyboard and its
// BIOS would store. Keys that type no text (Esc, Enter, the function keys, the cursor block,
// the keypad) and every key held with Ctrl or Alt are taken from the key press, by the key's
// place on the keyboard; printable characters are taken from the text the user's own layout
// types (AltGr included), each as the US key that types it.
#pragma once
#include <SDL.h>

#include <optional>
#include <vector>

#include "vpc/services/bios_keystroke.h"

namespace vpc::host {

class WindowKeys {
 public:
  // What a key press stores, if anything (SDL_KEYDOWN, repeats included).
  std::optional<Keystroke> key_down(const SDL_KeyboardEvent& e);
  // What letting a key go stores: letting Alt go after keypad digits typed with it stores the
  // character of that number (modulo 256) with scan code 0, as the BIOS does.
  std::optional<Keystroke> key_up(const SDL_KeyboardEvent& e);
  // What the text of an SDL_TEXTINPUT stores: nothing when the key press that typed it was
  // taken already (Alt+X types "x" on X11; a keypad digit types its digit).
  std::vector<Keystroke> text(const char* utf8);

 private:
  bool text_taken_ = false;  // the last key press was stored: its text, if any comes, is not
  int alt_number_ = -1;      // the number typed on the keypad with Alt held (modulo 256), or -1
};

// The key of a 101/102-key keyboard at an SDL scancode's place; nullopt for the keys a PC
// keyboard does not have (system keys, media keys) and for the shift and lock keys.
std::optional<PcKey> pc_key_at(SDL_Scancode sc);

}  // namespace vpc::host
