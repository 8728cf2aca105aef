// The window's keyboard: SDL's key and text events turned into what a PC keyboard and its
// BIOS would store. Keys that type no text (Esc, Enter, the function keys, the cursor block,
// the keypad) and every key held with Ctrl or Alt are taken from the key press, by the key's
// place on the keyboard; printable characters are taken from the text the user's own layout
// types: a character that a US keyboard types as the US key that types it, any other as a PC
// with that country's keyboard stores it, in code page 437 with the scan code of the key
// pressed.
//
// The right Alt key is Alt on a US layout and AltGr on many others, and SDL reports both as
// right Alt. A character key pressed with it alone is therefore decided by the character typed:
// one that the key types on the user's layout without AltGr (Alt+X types "x") makes it Alt+X;
// another (AltGr+Q types "@" on a German layout) is typed as such; no text at all makes it Alt.
#pragma once
#include <SDL.h>

#include <optional>
#include <vector>

#include "vpc/services/bios_keystroke.h"

namespace vpc::host {

// What the display says of a key press beyond SDL's event (X11 does; see x11_keys.h): the shift
// keys and Num Lock as they were when the key was pressed, which SDL's own state can miss while
// the window takes the focus in (it reads the keyboard as it is then, with older keys still
// queued); whether AltGr was held; and whether the character the press types is one the key
// types on the user's layout without AltGr (with or without Shift).
struct KeyPressFacts {
  Shifts shifts;  // Alt: an Alt key, or AltGr
  bool altgr = false;
  bool own_character = false;
};

// Each call appends what the event stores to `out`, in the order a PC would store it.
class WindowKeys {
 public:
  // A key press (SDL_KEYDOWN, repeats included), with the display's facts of it where it gives
  // them (else SDL's modifier state holds).
  void key_down(const SDL_KeyboardEvent& e, const KeyPressFacts* facts, std::vector<Keystroke>& out);
  // The shift keys and Num Lock as the display's latest key event left them, for presses that
  // come without facts of their own.
  void display_state(const KeyPressFacts& after);
  // A key let go: letting Alt go after keypad digits typed with it stores the character of
  // that number (modulo 256) with scan code 0, as the BIOS does.
  void key_up(const SDL_KeyboardEvent& e, std::vector<Keystroke>& out);
  // The text of an SDL_TEXTINPUT: nothing when the key press that typed it was taken already
  // (Ctrl or Alt with a key; a keypad digit types its digit too).
  void text(const char* utf8, std::vector<Keystroke>& out);
  // At the end of a batch of events: a right Alt press whose text did not come is Alt.
  void flush(std::vector<Keystroke>& out);

 private:
  struct RightAlt {
    std::optional<Keystroke> alt;  // what the press stores as Alt, if anything
    std::uint8_t place, letter;    // the make codes of the key's place and of the layout's letter
    std::optional<bool> own_character;  // the display's word on the character typed, if it gave one
  };
  bool text_taken_ = false;  // the last key press was stored: its text, if any comes, is not
  std::uint8_t text_place_ = 0;  // the make code of the last key pressed that types text, or 0
  int alt_number_ = -1;      // the number typed on the keypad with Alt held (modulo 256), or -1
  std::optional<RightAlt> right_alt_;  // a right Alt press waiting for its text
  std::optional<KeyPressFacts> display_state_;  // see display_state()
};

// The key of a 101/102-key keyboard at an SDL scancode's place; nullopt for the keys a PC
// keyboard does not have (system keys, media keys) and for the shift and lock keys.
std::optional<PcKey> pc_key_at(SDL_Scancode sc);

}  // namespace vpc::host
