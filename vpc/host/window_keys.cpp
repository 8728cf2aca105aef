#include "vpc/host/window_keys.h"

#include <algorithm>
#include <array>

#include "vpc/host/keys.h"

namespace vpc::host {

namespace {

struct Place {
  SDL_Scancode sc;
  PcKey key;
};

// Every key of a 101/102-key keyboard but the letters and digits (below), by its place.
constexpr std::array<Place, 58> kPlaces{{
    {SDL_SCANCODE_ESCAPE, {0x01}},       {SDL_SCANCODE_MINUS, {0x0C}},        {SDL_SCANCODE_EQUALS, {0x0D}},
    {SDL_SCANCODE_BACKSPACE, {0x0E}},    {SDL_SCANCODE_TAB, {0x0F}},          {SDL_SCANCODE_LEFTBRACKET, {0x1A}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B}}, {SDL_SCANCODE_RETURN, {0x1C}},       {SDL_SCANCODE_SEMICOLON, {0x27}},
    {SDL_SCANCODE_APOSTROPHE, {0x28}},   {SDL_SCANCODE_GRAVE, {0x29}},        {SDL_SCANCODE_BACKSLASH, {0x2B}},
    {SDL_SCANCODE_NONUSHASH, {0x2B}},    {SDL_SCANCODE_COMMA, {0x33}},        {SDL_SCANCODE_PERIOD, {0x34}},
    {SDL_SCANCODE_SLASH, {0x35}},        {SDL_SCANCODE_SPACE, {0x39}},        {SDL_SCANCODE_NONUSBACKSLASH, {0x56}},
    {SDL_SCANCODE_F1, {0x3B}},           {SDL_SCANCODE_F2, {0x3C}},           {SDL_SCANCODE_F3, {0x3D}},
    {SDL_SCANCODE_F4, {0x3E}},           {SDL_SCANCODE_F5, {0x3F}},           {SDL_SCANCODE_F6, {0x40}},
    {SDL_SCANCODE_F7, {0x41}},           {SDL_SCANCODE_F8, {0x42}},           {SDL_SCANCODE_F9, {0x43}},
    {SDL_SCANCODE_F10, {0x44}},          {SDL_SCANCODE_F11, {make::kF11}},    {SDL_SCANCODE_F12, {make::kF12}},
    {SDL_SCANCODE_SCROLLLOCK, {make::kScrollLock}},
    {SDL_SCANCODE_PAUSE, {make::kScrollLock, true}},  // Break when Ctrl is held, else nothing stored
    {SDL_SCANCODE_INSERT, {0x52, true}}, {SDL_SCANCODE_HOME, {0x47, true}},   {SDL_SCANCODE_PAGEUP, {0x49, true}},
    {SDL_SCANCODE_DELETE, {0x53, true}}, {SDL_SCANCODE_END, {0x4F, true}},    {SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    {SDL_SCANCODE_RIGHT, {0x4D, true}},  {SDL_SCANCODE_LEFT, {0x4B, true}},   {SDL_SCANCODE_DOWN, {0x50, true}},
    {SDL_SCANCODE_UP, {0x48, true}},     {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37}},  {SDL_SCANCODE_KP_MINUS, {0x4A}},     {SDL_SCANCODE_KP_PLUS, {0x4E}},
    {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
    {SDL_SCANCODE_KP_7, {0x47}},         {SDL_SCANCODE_KP_8, {0x48}},         {SDL_SCANCODE_KP_9, {0x49}},
    {SDL_SCANCODE_KP_4, {0x4B}},         {SDL_SCANCODE_KP_5, {0x4C}},         {SDL_SCANCODE_KP_6, {0x4D}},
    {SDL_SCANCODE_KP_1, {0x4F}},         {SDL_SCANCODE_KP_2, {0x50}},         {SDL_SCANCODE_KP_3, {0x51}},
    {SDL_SCANCODE_KP_0, {0x52}},         {SDL_SCANCODE_KP_PERIOD, {0x53}},
}};

// The keys that type printable characters, whose text follows the user's layout.
bool types_text(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) || (sc >= SDL_SCANCODE_MINUS && sc <= SDL_SCANCODE_SLASH) ||
         sc == SDL_SCANCODE_SPACE || sc == SDL_SCANCODE_NONUSBACKSLASH;
}

// 0-9 for the keypad's digit keys, else -1.
int keypad_digit(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_KP_0) return 0;
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 1 + (sc - SDL_SCANCODE_KP_1);
  return -1;
}

Shifts shifts_of(Uint16 mod) {
  Shifts s;
  s.shift = (mod & KMOD_SHIFT) != 0;
  s.ctrl = (mod & KMOD_CTRL) != 0;
  s.alt = (mod & KMOD_ALT) != 0;  // AltGr (KMOD_MODE) is no Alt: it types the layout's characters
  s.caps_lock = (mod & KMOD_CAPS) != 0;
  s.num_lock = (mod & KMOD_NUM) != 0;
  return s;
}

}  // namespace

std::optional<PcKey> pc_key_at(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return PcKey{char_position(static_cast<char>('a' + (sc - SDL_SCANCODE_A)))->make};
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return PcKey{static_cast<std::uint8_t>(0x02 + (sc - SDL_SCANCODE_1))};
  for (const Place& p : kPlaces)
    if (p.sc == sc) return p.key;
  return std::nullopt;
}

void WindowKeys::key_down(const SDL_KeyboardEvent& e, std::vector<Keystroke>& out) {
  flush(out);
  text_taken_ = false;
  const SDL_Scancode sc = e.keysym.scancode;
  if (sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT) alt_number_ = -1;
  const auto place = pc_key_at(sc);
  if (!place) return;
  PcKey key = *place;
  const Shifts s = shifts_of(e.keysym.mod);
  // Alt with the keypad's digits types a character by its number, stored when Alt is let go;
  // any other key pressed meanwhile ends the number.
  const int digit = keypad_digit(sc);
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
    const bool right_alt_alone = (e.keysym.mod & KMOD_RALT) && !(e.keysym.mod & KMOD_LALT) && !s.ctrl;
    if (right_alt_alone) {
      right_alt_ = RightAlt{bios_keystroke(key, s), place->make, key.make};
      return;
    }
  }
  // X11 types text for these keys (Alt+X an x, a keypad digit its digit): it must not be typed
  // again. The other keys type none, and text that follows them is the user's.
  text_taken_ = types_text(sc) || (sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD);
  if (const auto stroke = bios_keystroke(key, s)) out.push_back(*stroke);
}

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
    const auto pos = utf8[0] && !utf8[1] ? char_position(utf8[0]) : std::nullopt;
    if (pos && (pos->make == r.place || pos->make == r.letter)) {
      if (r.alt) out.push_back(*r.alt);
      return;
    }
  } else if (text_taken_) {
    text_taken_ = false;
    return;
  }
  for (const char* p = utf8; *p; ++p)
    if (const auto code = char_key(*p)) out.push_back({*code, false});
}

void WindowKeys::flush(std::vector<Keystroke>& out) {
  if (right_alt_ && right_alt_->alt) out.push_back(*right_alt_->alt);
  right_alt_.reset();
}

}  // namespace vpc::host
