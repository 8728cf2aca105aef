#include "vpc/host/window_keys.h"

#include <algorithm>

#include "vpc/core/code_page_437.h"
#include "vpc/host/keys.h"

namespace vpc::host {

namespace {

// The keys that type printable characters, whose text follows the user's layout.
bool types_text(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) || (sc >= SDL_SCANCODE_MINUS && sc <= SDL_SCANCODE_SLASH) ||
         sc == SDL_SCANCODE_SPACE || sc == SDL_SCANCODE_NONUSBACKSLASH;
}

// The code point that UTF-8 text begins with at `p`, which moves past it; a byte that begins no
// well-formed sequence reads as U+FFFD and moves on by one.
char32_t next_code_point(const unsigned char*& p) {
  const unsigned char b = *p++;
  if (b < 0x80) return b;
  int more = -1;  // the continuation bytes that follow
  if (b >= 0xC2 && b <= 0xDF) more = 1;
  else if (b >= 0xE0 && b <= 0xEF) more = 2;
  else if (b >= 0xF0 && b <= 0xF4) more = 3;
  if (more < 0) return 0xFFFD;
  char32_t c = b & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (p[i] & 0x3F);
  }
  p += more;
  return c;
}

Shifts shifts_of(Uint16 mod) {
  Shifts s;
  s.shift = (mod & KMOD_SHIFT) != 0;
  s.ctrl = (mod & KMOD_CTRL) != 0;
  s.alt = (mod & KMOD_ALT) != 0;  // AltGr (KMOD_MODE) is no Alt: it types the layout's characters
  s.num_lock = (mod & KMOD_NUM) != 0;
  return s;
}

}  // namespace

std::optional<PcKey> pc_key_at(SDL_Scancode sc) {
  if (const PcKeyInfo* k = pc_key_at_usb(static_cast<unsigned>(sc))) return k->key;
  return std::nullopt;
}

void WindowKeys::key_down(const SDL_KeyboardEvent& e, const KeyPressFacts* facts, std::vector<Keystroke>& out) {
  flush(out);
  text_taken_ = false;
  const SDL_Scancode sc = e.keysym.scancode;
  if (sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT) alt_number_ = -1;
  const auto place = pc_key_at(sc);
  if (!place) return;
  PcKey key = *place;
  // A press the display gave no facts of (one an input method took, such as a dead key) has
  // the shift keys as the display's last key event left them.
  const KeyPressFacts* state = facts ? facts : display_state_ ? &*display_state_ : nullptr;
  const Shifts s = state ? state->shifts : shifts_of(e.keysym.mod);
  // SDL reports AltGr as right Alt; without the display's word, right Alt alone may be either.
  const bool altgr = state ? state->altgr : (e.keysym.mod & KMOD_RALT) && !(e.keysym.mod & KMOD_LALT);
  text_place_ = types_text(sc) ? place->make : 0;
  // Alt with the keypad's digits types a character by its number, stored when Alt is let go;
  // any other key pressed meanwhile ends the number.
  const int digit = keypad_digit(key);
  if (s.alt && !s.ctrl && digit >= 0) {
    alt_number_ = (std::max(alt_number_, 0) * 10 + digit) % 256;  // the BIOS keeps it in a byte
    text_taken_ = true;
    return;
  }
  alt_number_ = -1;
  if (types_text(sc)) {
    if (!s.ctrl && !s.alt) return;  // its text comes in the text event
    // Ctrl+A and Alt+A are the layout's A, wherever it lies; other characters go by place.
    const SDL_Keycode k = e.keysym.sym;
    if (k >= 'a' && k <= 'z') key = PcKey{char_position(static_cast<char>(k))->make};
    if (altgr && !s.ctrl) {
      RightAlt r{bios_keystroke(key, s), place->make, key.make, std::nullopt};
      if (facts) r.own_character = facts->own_character;
      right_alt_ = r;
      return;
    }
  }
  // X11 types text for these keys (Alt+X an x, a keypad digit its digit): it must not be typed
  // again. The other keys type none, and text that follows them is the user's.
  text_taken_ = types_text(sc) || (sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD);
  if (const auto stroke = bios_keystroke(key, s)) out.push_back(*stroke);
}

void WindowKeys::display_state(const KeyPressFacts& after) { display_state_ = after; }

void WindowKeys::key_up(const SDL_KeyboardEvent& e, std::vector<Keystroke>& out) {
  flush(out);
  const SDL_Scancode sc = e.keysym.scancode;
  if (sc != SDL_SCANCODE_LALT && sc != SDL_SCANCODE_RALT) return;
  const int number = alt_number_;
  alt_number_ = -1;
  if (number > 0) out.push_back({static_cast<std::uint16_t>(number), false});  // 0 (modulo 256) stores nothing
}

void WindowKeys::text(const char* utf8, std::vector<Keystroke>& out) {
  if (right_alt_) {
    const RightAlt r = *right_alt_;
    right_alt_.reset();
    // Without the display's word, a character printed on the same key of a US keyboard (or the
    // layout's letter) makes the press Alt with that key.
    bool alt = false;
    if (r.own_character) {
      alt = *r.own_character;
    } else {
      const auto pos = utf8[0] && !utf8[1] ? char_position(utf8[0]) : std::nullopt;
      alt = pos && (pos->make == r.place || pos->make == r.letter);
    }
    if (alt) {
      if (r.alt) out.push_back(*r.alt);
      return;
    }
  } else if (text_taken_) {
    text_taken_ = false;
    return;
  }
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    const char32_t c = next_code_point(p);
    if (c < 0x80) {
      if (const auto code = char_key(static_cast<char>(c))) out.push_back({*code, false});
      continue;
    }
    // A character no US key types: its code in code page 437, or ? where the code page has
    // none, with the scan code of the key that typed it.
    const std::uint8_t ch = code_page_437(c).value_or('?');
    out.push_back({static_cast<std::uint16_t>(text_place_ << 8 | ch), false});
  }
}

void WindowKeys::flush(std::vector<Keystroke>& out) {
  if (right_alt_ && right_alt_->alt) out.push_back(*right_alt_->alt);
  right_alt_.reset();
}

}  // namespace vpc::host
