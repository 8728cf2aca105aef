// The window's keyboard against the PC reference of INT 16h: a key pressed in the window (its
// place, the layout's key and the shift and lock keys held, and the text X11 types with it)
// must read back from functions 10h/11h and 00h/01h as an AT BIOS with a 101/102-key keyboard
// gives it. The expected words are the reference's, not the code's tables.
#include "vpc/host/window_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "vpc/host/keys.h"
#include "vpc/machine/machine.h"

namespace vpc::host {
namespace {

constexpr int kPassedOver = -1;  // functions 00h/01h pass over the key
constexpr int kNothing = -2;     // nothing reaches the buffer

struct Press {
  SDL_Scancode sc;
  Uint16 mod = KMOD_NONE;
  SDL_Keycode sym = SDLK_UNKNOWN;  // the layout's key, where it matters
  const char* text = nullptr;      // the text X11 types with the press, if any
  std::optional<KeyPressFacts> facts = std::nullopt;  // what the X server says of the press
};

SDL_KeyboardEvent key_event(const Press& p) {
  SDL_KeyboardEvent e{};
  e.type = SDL_KEYDOWN;
  e.state = SDL_PRESSED;
  e.keysym.scancode = p.sc;
  e.keysym.sym = p.sym;
  e.keysym.mod = p.mod;
  return e;
}

void press_all(Machine& m, std::vector<Keystroke>& typed) {
  for (const Keystroke& k : typed) press_key(m, k);
  typed.clear();
}

// Presses the key in the window's order (the key event, then its text, then the end of the
// batch of events) onto a machine's keys.
void press(WindowKeys& keys, Machine& m, const Press& p) {
  std::vector<Keystroke> typed;
  keys.key_down(key_event(p), p.facts ? &*p.facts : nullptr, typed);
  if (p.text) keys.text(p.text, typed);
  keys.flush(typed);
  press_all(m, typed);
}

Regs int16(Machine& m, std::uint8_t ah) {
  Regs r;
  r.set_ah(ah);
  m.int86(0x16, r);
  return r;
}

std::string hex(int v) {
  if (v == kPassedOver) return "passed over";
  if (v == kNothing) return "nothing";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

constexpr Uint16 kShift = KMOD_LSHIFT, kCtrl = KMOD_LCTRL, kAlt = KMOD_LALT, kNum = KMOD_NUM;
// AltGr held, as the X server says, and a character typed that the key has not without it.
const KeyPressFacts kAltGr{{.alt = true}, true, false};

struct Case {
  const char* what;
  Press press;
  int enhanced;  // functions 10h/11h
  int standard;  // functions 00h/01h
};

const Case kCases[] = {
    // The main block.
    {"Esc", {SDL_SCANCODE_ESCAPE}, 0x011B, 0x011B},
    {"Ctrl+Esc", {SDL_SCANCODE_ESCAPE, kCtrl}, 0x011B, 0x011B},
    {"Alt+Esc", {SDL_SCANCODE_ESCAPE, kAlt}, 0x0100, kPassedOver},
    {"a", {SDL_SCANCODE_A, 0, SDLK_a, "a"}, 0x1E61, 0x1E61},
    {"Shift+a", {SDL_SCANCODE_A, kShift, SDLK_a, "A"}, 0x1E41, 0x1E41},
    {"Ctrl+C", {SDL_SCANCODE_C, kCtrl, SDLK_c}, 0x2E03, 0x2E03},
    {"Ctrl+Shift+C", {SDL_SCANCODE_C, kCtrl | kShift, SDLK_c}, 0x2E03, 0x2E03},
    {"Alt+X (X11 types the x too)", {SDL_SCANCODE_X, kAlt, SDLK_x, "x"}, 0x2D00, 0x2D00},
    {"right Alt+X", {SDL_SCANCODE_X, KMOD_RALT, SDLK_x, "x"}, 0x2D00, 0x2D00},
    {"right Alt+Shift+X", {SDL_SCANCODE_X, KMOD_RALT | kShift, SDLK_x, "X"}, 0x2D00, 0x2D00},
    {"right Alt+Shift+1", {SDL_SCANCODE_1, KMOD_RALT | kShift, SDLK_1, "!"}, 0x7800, 0x7800},
    {"right Alt+X, no text", {SDL_SCANCODE_X, KMOD_RALT, SDLK_x}, 0x2D00, 0x2D00},
    {"right Alt+1 where the layout types & there", {SDL_SCANCODE_1, KMOD_RALT, SDLK_AMPERSAND, "1"}, 0x7800, 0x7800},
    {"Ctrl+Alt+X", {SDL_SCANCODE_X, kCtrl | kAlt, SDLK_x}, 0x2D00, 0x2D00},
    {"Alt+1", {SDL_SCANCODE_1, kAlt, SDLK_1, "1"}, 0x7800, 0x7800},
    {"Alt+0", {SDL_SCANCODE_0, kAlt, SDLK_0, "0"}, 0x8100, 0x8100},
    {"Ctrl+1 (X11 types the 1)", {SDL_SCANCODE_1, kCtrl, SDLK_1, "1"}, kNothing, kNothing},
    {"Ctrl+2", {SDL_SCANCODE_2, kCtrl, SDLK_2}, 0x0300, 0x0300},
    {"Ctrl+6", {SDL_SCANCODE_6, kCtrl, SDLK_6}, 0x071E, 0x071E},
    {"Ctrl+-", {SDL_SCANCODE_MINUS, kCtrl, SDLK_MINUS}, 0x0C1F, 0x0C1F},
    {"Alt+-", {SDL_SCANCODE_MINUS, kAlt, SDLK_MINUS}, 0x8200, 0x8200},
    {"Alt+=", {SDL_SCANCODE_EQUALS, kAlt, SDLK_EQUALS}, 0x8300, 0x8300},
    {"Backspace", {SDL_SCANCODE_BACKSPACE}, 0x0E08, 0x0E08},
    {"Ctrl+Backspace", {SDL_SCANCODE_BACKSPACE, kCtrl}, 0x0E7F, 0x0E7F},
    {"Alt+Backspace", {SDL_SCANCODE_BACKSPACE, kAlt}, 0x0E00, kPassedOver},
    {"Tab", {SDL_SCANCODE_TAB}, 0x0F09, 0x0F09},
    {"Shift+Tab", {SDL_SCANCODE_TAB, kShift}, 0x0F00, 0x0F00},
    {"Ctrl+Tab", {SDL_SCANCODE_TAB, kCtrl}, 0x9400, kPassedOver},
    {"Alt+Tab", {SDL_SCANCODE_TAB, kAlt}, 0xA500, kPassedOver},
    {"Ctrl+[", {SDL_SCANCODE_LEFTBRACKET, kCtrl, SDLK_LEFTBRACKET}, 0x1A1B, 0x1A1B},
    {"Alt+]", {SDL_SCANCODE_RIGHTBRACKET, kAlt, SDLK_RIGHTBRACKET, "]"}, 0x1B00, kPassedOver},
    {"Enter", {SDL_SCANCODE_RETURN}, 0x1C0D, 0x1C0D},
    {"Ctrl+Enter", {SDL_SCANCODE_RETURN, kCtrl}, 0x1C0A, 0x1C0A},
    {"Alt+Enter", {SDL_SCANCODE_RETURN, kAlt}, 0x1C00, kPassedOver},
    {"Alt+;", {SDL_SCANCODE_SEMICOLON, kAlt, SDLK_SEMICOLON, ";"}, 0x2700, kPassedOver},
    {"Ctrl+\\", {SDL_SCANCODE_BACKSLASH, kCtrl, SDLK_BACKSLASH}, 0x2B1C, 0x2B1C},
    {"Alt+/", {SDL_SCANCODE_SLASH, kAlt, SDLK_SLASH, "/"}, 0x3500, kPassedOver},
    {"Ctrl+Space", {SDL_SCANCODE_SPACE, kCtrl, SDLK_SPACE, " "}, 0x3920, 0x3920},
    {"Alt+Space", {SDL_SCANCODE_SPACE, kAlt, SDLK_SPACE, " "}, 0x3920, 0x3920},
    // Function keys.
    {"F1", {SDL_SCANCODE_F1}, 0x3B00, 0x3B00},
    {"Shift+F1", {SDL_SCANCODE_F1, kShift}, 0x5400, 0x5400},
    {"Ctrl+F1", {SDL_SCANCODE_F1, kCtrl}, 0x5E00, 0x5E00},
    {"Alt+F1", {SDL_SCANCODE_F1, kAlt}, 0x6800, 0x6800},
    {"F10", {SDL_SCANCODE_F10}, 0x4400, 0x4400},
    {"Shift+F10", {SDL_SCANCODE_F10, kShift}, 0x5D00, 0x5D00},
    {"Ctrl+F10", {SDL_SCANCODE_F10, kCtrl}, 0x6700, 0x6700},
    {"Alt+F10", {SDL_SCANCODE_F10, kAlt}, 0x7100, 0x7100},
    {"F11", {SDL_SCANCODE_F11}, 0x8500, kPassedOver},
    {"F12", {SDL_SCANCODE_F12}, 0x8600, kPassedOver},
    {"Shift+F11", {SDL_SCANCODE_F11, kShift}, 0x8700, kPassedOver},
    {"Shift+F12", {SDL_SCANCODE_F12, kShift}, 0x8800, kPassedOver},
    {"Ctrl+F11", {SDL_SCANCODE_F11, kCtrl}, 0x8900, kPassedOver},
    {"Ctrl+F12", {SDL_SCANCODE_F12, kCtrl}, 0x8A00, kPassedOver},
    {"Alt+F11", {SDL_SCANCODE_F11, kAlt}, 0x8B00, kPassedOver},
    {"Alt+F12", {SDL_SCANCODE_F12, kAlt}, 0x8C00, kPassedOver},
    {"Ctrl+Print Screen", {SDL_SCANCODE_PRINTSCREEN, kCtrl}, 0x7200, 0x7200},
    // The grey cursor block.
    {"Insert", {SDL_SCANCODE_INSERT}, 0x52E0, 0x5200},
    {"Delete", {SDL_SCANCODE_DELETE}, 0x53E0, 0x5300},
    {"Home", {SDL_SCANCODE_HOME}, 0x47E0, 0x4700},
    {"End", {SDL_SCANCODE_END}, 0x4FE0, 0x4F00},
    {"Page Up", {SDL_SCANCODE_PAGEUP}, 0x49E0, 0x4900},
    {"Page Down", {SDL_SCANCODE_PAGEDOWN}, 0x51E0, 0x5100},
    {"Up", {SDL_SCANCODE_UP}, 0x48E0, 0x4800},
    {"Down", {SDL_SCANCODE_DOWN}, 0x50E0, 0x5000},
    {"Left", {SDL_SCANCODE_LEFT}, 0x4BE0, 0x4B00},
    {"Right", {SDL_SCANCODE_RIGHT}, 0x4DE0, 0x4D00},
    {"Shift+Home", {SDL_SCANCODE_HOME, kShift}, 0x47E0, 0x4700},
    {"Home with Num Lock on", {SDL_SCANCODE_HOME, kNum}, 0x47E0, 0x4700},
    {"Ctrl+Home", {SDL_SCANCODE_HOME, kCtrl}, 0x77E0, 0x7700},
    {"Ctrl+End", {SDL_SCANCODE_END, kCtrl}, 0x75E0, 0x7500},
    {"Ctrl+Page Up", {SDL_SCANCODE_PAGEUP, kCtrl}, 0x84E0, 0x8400},
    {"Ctrl+Page Down", {SDL_SCANCODE_PAGEDOWN, kCtrl}, 0x76E0, 0x7600},
    {"Ctrl+Left", {SDL_SCANCODE_LEFT, kCtrl}, 0x73E0, 0x7300},
    {"Ctrl+Right", {SDL_SCANCODE_RIGHT, kCtrl}, 0x74E0, 0x7400},
    {"Ctrl+Up", {SDL_SCANCODE_UP, kCtrl}, 0x8DE0, kPassedOver},
    {"Ctrl+Down", {SDL_SCANCODE_DOWN, kCtrl}, 0x91E0, kPassedOver},
    {"Ctrl+Insert", {SDL_SCANCODE_INSERT, kCtrl}, 0x92E0, kPassedOver},
    {"Ctrl+Delete", {SDL_SCANCODE_DELETE, kCtrl}, 0x93E0, kPassedOver},
    {"Alt+Home", {SDL_SCANCODE_HOME, kAlt}, 0x9700, kPassedOver},
    {"Alt+Up", {SDL_SCANCODE_UP, kAlt}, 0x9800, kPassedOver},
    {"Alt+Page Up", {SDL_SCANCODE_PAGEUP, kAlt}, 0x9900, kPassedOver},
    {"Alt+Left", {SDL_SCANCODE_LEFT, kAlt}, 0x9B00, kPassedOver},
    {"Alt+Right", {SDL_SCANCODE_RIGHT, kAlt}, 0x9D00, kPassedOver},
    {"Alt+End", {SDL_SCANCODE_END, kAlt}, 0x9F00, kPassedOver},
    {"Alt+Down", {SDL_SCANCODE_DOWN, kAlt}, 0xA000, kPassedOver},
    {"Alt+Page Down", {SDL_SCANCODE_PAGEDOWN, kAlt}, 0xA100, kPassedOver},
    {"Alt+Insert", {SDL_SCANCODE_INSERT, kAlt}, 0xA200, kPassedOver},
    {"Alt+Delete", {SDL_SCANCODE_DELETE, kAlt}, 0xA300, kPassedOver},
    // The keypad, Num Lock off: its cursor keys.
    {"keypad 7", {SDL_SCANCODE_KP_7}, 0x4700, 0x4700},
    {"keypad 8", {SDL_SCANCODE_KP_8}, 0x4800, 0x4800},
    {"keypad 9", {SDL_SCANCODE_KP_9}, 0x4900, 0x4900},
    {"keypad 4", {SDL_SCANCODE_KP_4}, 0x4B00, 0x4B00},
    {"keypad 5", {SDL_SCANCODE_KP_5}, 0x4C00, kPassedOver},
    {"keypad 6", {SDL_SCANCODE_KP_6}, 0x4D00, 0x4D00},
    {"keypad 1", {SDL_SCANCODE_KP_1}, 0x4F00, 0x4F00},
    {"keypad 2", {SDL_SCANCODE_KP_2}, 0x5000, 0x5000},
    {"keypad 3", {SDL_SCANCODE_KP_3}, 0x5100, 0x5100},
    {"keypad 0", {SDL_SCANCODE_KP_0}, 0x5200, 0x5200},
    {"keypad .", {SDL_SCANCODE_KP_PERIOD}, 0x5300, 0x5300},
    {"Shift+keypad 7", {SDL_SCANCODE_KP_7, kShift, SDLK_UNKNOWN, "7"}, 0x4737, 0x4737},
    // Num Lock on: digits (X11 types the digit as text too); Shift gives the cursor keys back.
    {"keypad 7, Num Lock", {SDL_SCANCODE_KP_7, kNum, SDLK_UNKNOWN, "7"}, 0x4737, 0x4737},
    {"keypad 8, Num Lock", {SDL_SCANCODE_KP_8, kNum, SDLK_UNKNOWN, "8"}, 0x4838, 0x4838},
    {"keypad 5, Num Lock", {SDL_SCANCODE_KP_5, kNum, SDLK_UNKNOWN, "5"}, 0x4C35, 0x4C35},
    {"keypad 1, Num Lock", {SDL_SCANCODE_KP_1, kNum, SDLK_UNKNOWN, "1"}, 0x4F31, 0x4F31},
    {"keypad 0, Num Lock", {SDL_SCANCODE_KP_0, kNum, SDLK_UNKNOWN, "0"}, 0x5230, 0x5230},
    {"keypad ., Num Lock", {SDL_SCANCODE_KP_PERIOD, kNum, SDLK_UNKNOWN, "."}, 0x532E, 0x532E},
    {"Shift+keypad 7, Num Lock", {SDL_SCANCODE_KP_7, kNum | kShift}, 0x4700, 0x4700},
    {"Ctrl+keypad 7", {SDL_SCANCODE_KP_7, kCtrl}, 0x7700, 0x7700},
    {"Ctrl+keypad 8", {SDL_SCANCODE_KP_8, kCtrl}, 0x8D00, kPassedOver},
    {"Ctrl+keypad 9", {SDL_SCANCODE_KP_9, kCtrl}, 0x8400, 0x8400},
    {"Ctrl+keypad 5", {SDL_SCANCODE_KP_5, kCtrl}, 0x8F00, kPassedOver},
    {"Ctrl+keypad 3", {SDL_SCANCODE_KP_3, kCtrl}, 0x7600, 0x7600},
    {"Ctrl+keypad 0", {SDL_SCANCODE_KP_0, kCtrl}, 0x9200, kPassedOver},
    {"Ctrl+keypad .", {SDL_SCANCODE_KP_PERIOD, kCtrl}, 0x9300, kPassedOver},
    {"keypad -", {SDL_SCANCODE_KP_MINUS, 0, SDLK_UNKNOWN, "-"}, 0x4A2D, 0x4A2D},
    {"keypad +", {SDL_SCANCODE_KP_PLUS, kNum, SDLK_UNKNOWN, "+"}, 0x4E2B, 0x4E2B},
    {"keypad *", {SDL_SCANCODE_KP_MULTIPLY, 0, SDLK_UNKNOWN, "*"}, 0x372A, 0x372A},
    {"Ctrl+keypad -", {SDL_SCANCODE_KP_MINUS, kCtrl}, 0x8E00, kPassedOver},
    {"Ctrl+keypad +", {SDL_SCANCODE_KP_PLUS, kCtrl}, 0x9000, kPassedOver},
    {"Ctrl+keypad *", {SDL_SCANCODE_KP_MULTIPLY, kCtrl}, 0x9600, kPassedOver},
    {"Alt+keypad -", {SDL_SCANCODE_KP_MINUS, kAlt}, 0x4A00, kPassedOver},
    {"Alt+keypad +", {SDL_SCANCODE_KP_PLUS, kAlt}, 0x4E00, kPassedOver},
    {"Alt+keypad *", {SDL_SCANCODE_KP_MULTIPLY, kAlt}, 0x3700, kPassedOver},
    {"grey Enter", {SDL_SCANCODE_KP_ENTER}, 0xE00D, 0x1C0D},
    {"Ctrl+grey Enter", {SDL_SCANCODE_KP_ENTER, kCtrl}, 0xE00A, 0x1C0A},
    {"Alt+grey Enter", {SDL_SCANCODE_KP_ENTER, kAlt}, 0xA600, kPassedOver},
    {"grey /", {SDL_SCANCODE_KP_DIVIDE, 0, SDLK_UNKNOWN, "/"}, 0xE02F, 0x352F},
    {"Ctrl+grey /", {SDL_SCANCODE_KP_DIVIDE, kCtrl}, 0x9500, kPassedOver},
    {"Alt+grey /", {SDL_SCANCODE_KP_DIVIDE, kAlt}, 0xA400, kPassedOver},
    // Keys that store nothing: shift and lock keys, keys no PC keyboard has, Ctrl+Alt+Del (a
    // restart), Pause without Ctrl, Alt with a keypad digit (a character by its number).
    {"Left Shift", {SDL_SCANCODE_LSHIFT, kShift}, kNothing, kNothing},
    {"Caps Lock", {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS}, kNothing, kNothing},
    {"Num Lock", {SDL_SCANCODE_NUMLOCKCLEAR, kNum}, kNothing, kNothing},
    {"the system key", {SDL_SCANCODE_LGUI, KMOD_LGUI}, kNothing, kNothing},
    {"the menu key", {SDL_SCANCODE_APPLICATION}, kNothing, kNothing},
    {"a media key", {SDL_SCANCODE_AUDIOPLAY}, kNothing, kNothing},
    {"Print Screen", {SDL_SCANCODE_PRINTSCREEN}, kNothing, kNothing},
    {"Shift+Print Screen", {SDL_SCANCODE_PRINTSCREEN, kShift}, kNothing, kNothing},
    {"Alt+Print Screen (SysRq)", {SDL_SCANCODE_PRINTSCREEN, kAlt}, kNothing, kNothing},
    {"Pause", {SDL_SCANCODE_PAUSE}, kNothing, kNothing},
    {"Ctrl+Alt+Del", {SDL_SCANCODE_DELETE, kCtrl | kAlt}, kNothing, kNothing},
    {"Alt+keypad 6", {SDL_SCANCODE_KP_6, kAlt | kNum, SDLK_UNKNOWN, "6"}, kNothing, kNothing},
    // Characters follow the user's layout; Ctrl and Alt with a letter take the layout's letter,
    // other keys go by their place.
    {"'@' typed with AltGr", {SDL_SCANCODE_Q, KMOD_MODE, SDLK_q, "@"}, 0x0340, 0x0340},
    // SDL reports AltGr as right Alt: the text it types tells the two apart.
    {"AltGr+Q types @ (German layout)", {SDL_SCANCODE_Q, KMOD_RALT, SDLK_q, "@"}, 0x0340, 0x0340},
    {"AltGr+7 types { (German layout)", {SDL_SCANCODE_7, KMOD_RALT, SDLK_7, "{"}, 0x1A7B, 0x1A7B},
    {"AltGr+2 types ~ (French layout)", {SDL_SCANCODE_2, KMOD_RALT, SDLK_UNKNOWN, "~"}, 0x297E, 0x297E},
    {"Ctrl+A where the layout has A at Q", {SDL_SCANCODE_Q, kCtrl, SDLK_a}, 0x1E01, 0x1E01},
    {"Alt+1 where the layout types & there", {SDL_SCANCODE_1, kAlt, SDLK_AMPERSAND, "&"}, 0x7800, 0x7800},
    {"Caps Lock typed A", {SDL_SCANCODE_A, KMOD_CAPS, SDLK_a, "A"}, 0x1E41, 0x1E41},
    // Characters no US key types: code page 437 with the scan code of the key pressed.
    {"French \u00E9 (the US 2 key)", {SDL_SCANCODE_2, 0, 0xE9, "\xC3\xA9"}, 0x0382, 0x0382},
    {"French \u00E8", {SDL_SCANCODE_7, 0, 0xE8, "\xC3\xA8"}, 0x088A, 0x088A},
    {"French \u00E7", {SDL_SCANCODE_9, 0, 0xE7, "\xC3\xA7"}, 0x0A87, 0x0A87},
    {"French \u00E0", {SDL_SCANCODE_0, 0, 0xE0, "\xC3\xA0"}, 0x0B85, 0x0B85},
    {"French \u00A7 (Shift+!)", {SDL_SCANCODE_SLASH, kShift, '!', "\xC2\xA7"}, 0x3515, 0x3515},
    {"German \u00E4", {SDL_SCANCODE_APOSTROPHE, 0, 0xE4, "\xC3\xA4"}, 0x2884, 0x2884},
    {"German \u00D6", {SDL_SCANCODE_SEMICOLON, kShift, 0xF6, "\xC3\x96"}, 0x2799, 0x2799},
    {"German \u00FC", {SDL_SCANCODE_LEFTBRACKET, 0, 0xFC, "\xC3\xBC"}, 0x1A81, 0x1A81},
    {"German \u00DF", {SDL_SCANCODE_MINUS, 0, 0xDF, "\xC3\x9F"}, 0x0CE1, 0x0CE1},
    {"German \u00B0 (Shift+^)", {SDL_SCANCODE_GRAVE, kShift, SDLK_CARET, "\xC2\xB0"}, 0x29F8, 0x29F8},
    {"Spanish \u00F1", {SDL_SCANCODE_SEMICOLON, 0, 0xF1, "\xC3\xB1"}, 0x27A4, 0x27A4},
    {"Swedish \u00E5", {SDL_SCANCODE_LEFTBRACKET, 0, 0xE5, "\xC3\xA5"}, 0x1A86, 0x1A86},
    {"the euro sign, which code page 437 lacks (AltGr+E)",
     {SDL_SCANCODE_E, KMOD_RALT, SDLK_e, "\xE2\x82\xAC", kAltGr}, 0x123F, 0x123F},
    // The X server tells AltGr's characters from Alt by what the key types without AltGr.
    {"Spanish AltGr+2 types @", {SDL_SCANCODE_2, KMOD_RALT, SDLK_2, "@", kAltGr}, 0x0340, 0x0340},
    {"French AltGr+3 types #", {SDL_SCANCODE_3, KMOD_RALT, SDLK_QUOTEDBL, "#", kAltGr}, 0x0423,
     0x0423},
    {"Swedish AltGr+4 types $", {SDL_SCANCODE_4, KMOD_RALT, SDLK_4, "$", kAltGr}, 0x0524, 0x0524},
    {"Spanish AltGr+[ types [", {SDL_SCANCODE_LEFTBRACKET, KMOD_RALT, SDLK_UNKNOWN, "[", kAltGr},
     0x1A5B, 0x1A5B},
    {"US right Alt (Alt for the X server)+X", {SDL_SCANCODE_X, KMOD_RALT, SDLK_x, "x", KeyPressFacts{{.alt = true}}},
     0x2D00, 0x2D00},
    {"French AltGr+Q types the key's own a", {SDL_SCANCODE_Q, KMOD_RALT, SDLK_a, "a", KeyPressFacts{{.alt = true}, true, true}},
     0x1E00, 0x1E00},
    {"French AltGr+Q, no text", {SDL_SCANCODE_Q, KMOD_RALT, SDLK_a, nullptr, kAltGr}, 0x1E00, 0x1E00},
    // The shift keys and Num Lock as the X server had them with the press hold over SDL's.
    {"keypad 7, Num Lock on for the X server", {SDL_SCANCODE_KP_7, 0, SDLK_UNKNOWN, "7", KeyPressFacts{{.num_lock = true}}},
     0x4737, 0x4737},
    {"keypad 7, Num Lock off for the X server", {SDL_SCANCODE_KP_7, kNum, SDLK_UNKNOWN, nullptr, KeyPressFacts{}},
     0x4700, 0x4700},
    {"a key SDL thinks is pressed with right Alt, which the X server had let go",
     {SDL_SCANCODE_SEMICOLON, KMOD_RALT, SDLK_UNKNOWN, "\xC3\xB1", KeyPressFacts{}}, 0x27A4, 0x27A4},
    {"Ctrl+C, Ctrl held for the X server only", {SDL_SCANCODE_C, 0, SDLK_c, nullptr, KeyPressFacts{{.ctrl = true}}},
     0x2E03, 0x2E03},
};

TEST(WindowKeys, EveryKeyReadsAsAnAtBiosGivesIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WindowKeys keys;
    Machine m;
    press(keys, m, c.press);
    const int stored = m.keyboard.size();
    if (c.enhanced == kNothing) {
      EXPECT_EQ(stored, 0);
      continue;
    }
    ASSERT_EQ(stored, 1) << "a press stores one key";
    Regs r = int16(m, 0x11);
    ASSERT_FALSE(r.zero);
    EXPECT_EQ(hex(r.ax()), hex(c.enhanced)) << "function 11h";
    r = int16(m, 0x01);
    if (c.standard == kPassedOver) {
      EXPECT_TRUE(r.zero) << "function 01h sees " << hex(r.ax());
      EXPECT_TRUE(m.keyboard.empty()) << "function 01h takes out a key it passes over";
      continue;
    }
    ASSERT_FALSE(r.zero);
    EXPECT_EQ(hex(r.ax()), hex(c.standard)) << "function 01h";
    EXPECT_EQ(hex(int16(m, 0x00).ax()), hex(c.standard)) << "function 00h";
    EXPECT_TRUE(m.keyboard.empty());
  }
}

TEST(WindowKeys, FunctionTenReadsWhatIsStoredAndZeroPassesOverTheEnhancedOnes) {
  WindowKeys keys;
  Machine m;
  for (const Press& p : {Press{SDL_SCANCODE_F11}, Press{SDL_SCANCODE_DELETE}, Press{SDL_SCANCODE_TAB, kCtrl},
                         Press{SDL_SCANCODE_KP_ENTER}, Press{SDL_SCANCODE_F12, kAlt}, Press{SDL_SCANCODE_ESCAPE}})
    press(keys, m, p);
  // Function 00h takes Delete, grey Enter and Esc; on its way it drops what it passes over.
  EXPECT_EQ(hex(int16(m, 0x00).ax()), "5300");
  EXPECT_EQ(hex(int16(m, 0x00).ax()), "1C0D");
  EXPECT_EQ(hex(int16(m, 0x00).ax()), "011B");
  EXPECT_TRUE(m.keyboard.empty());
  // Function 10h takes them all as stored.
  for (const Press& p : {Press{SDL_SCANCODE_F11}, Press{SDL_SCANCODE_DELETE}, Press{SDL_SCANCODE_ESCAPE, kAlt}})
    press(keys, m, p);
  EXPECT_EQ(hex(int16(m, 0x10).ax()), "8500");
  EXPECT_EQ(hex(int16(m, 0x10).ax()), "53E0");
  EXPECT_EQ(hex(int16(m, 0x10).ax()), "0100");
}

TEST(WindowKeys, CtrlBreakEmptiesTheBufferRaisesInt1BhAndStoresZero) {
  WindowKeys keys;
  Machine m;
  static int raised = 0;
  raised = 0;
  m.cpu.set_vector(0x1B, m.cpu.handler([] { ++raised; }));
  press(keys, m, {SDL_SCANCODE_A, 0, SDLK_a, "a"});
  press(keys, m, {SDL_SCANCODE_F1});
  press(keys, m, {SDL_SCANCODE_PAUSE, kCtrl});
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(m.mem.read8(0x471) & 0x80, 0x80) << "the BIOS break flag";
  ASSERT_EQ(m.keyboard.size(), 1u);
  EXPECT_EQ(hex(int16(m, 0x00).ax()), "0000");
  // Ctrl with Scroll Lock is Break as well, as on the 84-key keyboard.
  press(keys, m, {SDL_SCANCODE_SCROLLLOCK, kCtrl});
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(hex(int16(m, 0x10).ax()), "0000");
}

// Alt held while keypad digits are typed: the character of that number (modulo 256, as the
// BIOS keeps it in a byte) is stored with scan code 0 when Alt is let go; another key pressed
// meanwhile, or a number of 0, stores nothing of the number.
TEST(WindowKeys, AltWithKeypadDigitsTypesACharacterByItsNumber) {
  const struct {
    const char* what;
    std::vector<SDL_Scancode> digits;
    bool other_key;
    int stored;
  } cases[] = {
      {"Alt+65", {SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_5}, false, 0x0041},
      {"Alt+130", {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0}, false, 0x0082},
      {"Alt+321 (modulo 256)", {SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_1}, false, 0x0041},
      {"Alt+0", {SDL_SCANCODE_KP_0}, false, kNothing},
      {"Alt+256", {SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6}, false, kNothing},
      {"Alt alone", {}, false, kNothing},
      {"Alt+6, Alt+A, then Alt let go", {SDL_SCANCODE_KP_6}, true, 0x1E00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowKeys keys;
    Machine m;
    press(keys, m, {SDL_SCANCODE_LALT, kAlt});
    for (const SDL_Scancode sc : c.digits) press(keys, m, {sc, kAlt | kNum, SDLK_UNKNOWN, "6"});
    if (c.other_key) press(keys, m, {SDL_SCANCODE_A, kAlt, SDLK_a, "a"});
    EXPECT_TRUE(c.other_key || m.keyboard.empty()) << "stored before Alt was let go";
    SDL_KeyboardEvent up = key_event({SDL_SCANCODE_LALT});
    up.type = SDL_KEYUP;
    std::vector<Keystroke> typed;
    keys.key_up(up, typed);
    press_all(m, typed);
    if (c.stored == kNothing) {
      EXPECT_TRUE(m.keyboard.empty());
    } else {
      ASSERT_EQ(m.keyboard.size(), 1u);
      EXPECT_EQ(hex(int16(m, 0x00).ax()), hex(c.stored));
    }
  }
}

// A dead key types nothing; the character it makes with the next key is stored with that key's
// scan code. Text that comes with no key pressed takes scan code 0.
TEST(WindowKeys, ComposedCharactersTakeTheScanCodeOfTheLastKey) {
  WindowKeys keys;
  Machine m;
  press(keys, m, {SDL_SCANCODE_LEFTBRACKET, 0, SDLK_UNKNOWN});           // French dead ^
  press(keys, m, {SDL_SCANCODE_Q, 0, SDLK_a, "\xC3\xA2"});              // a: \u00E2
  press(keys, m, {SDL_SCANCODE_LEFTBRACKET, kShift, SDLK_UNKNOWN});      // dead diaeresis
  press(keys, m, {SDL_SCANCODE_E, kShift, SDLK_e, "\xC3\x8B"});         // Shift+E: \u00CB, not in 437
  press(keys, m, {SDL_SCANCODE_F1});
  std::vector<Keystroke> typed;
  keys.text("\xC3\xBC\xFF", typed);  // an input method's \u00FC, then a stray byte
  press_all(m, typed);
  std::vector<std::string> got;
  while (const auto k = m.keyboard.pop()) got.push_back(hex(*k));
  EXPECT_EQ(got, (std::vector<std::string>{"1083", "123F", "3B00", "0081", "003F"}));
}

// A press that an input method takes (a dead key) comes without the display's facts; SDL's own
// state may then be wrong (it reads the keyboard as it is when the window takes the focus in,
// with older keys still queued). The state the display's last key event left holds instead.
TEST(WindowKeys, APressWithoutFactsHasTheStateTheDisplaysLastKeyEventLeft) {
  WindowKeys keys;
  Machine m;
  keys.display_state(KeyPressFacts{});
  press(keys, m, {SDL_SCANCODE_LEFTBRACKET, KMOD_RALT, SDLK_UNKNOWN});  // a dead key, SDL saying right Alt
  press(keys, m, {SDL_SCANCODE_Q, KMOD_RALT, SDLK_a, "\xC3\xA2"});
  keys.display_state(KeyPressFacts{{.ctrl = true}});
  press(keys, m, {SDL_SCANCODE_LEFTBRACKET, 0, SDLK_UNKNOWN});  // Ctrl held: Ctrl+[
  std::vector<std::string> got;
  while (const auto k = m.keyboard.pop()) got.push_back(hex(*k));
  EXPECT_EQ(got, (std::vector<std::string>{"1083", "1A1B"}));
}

TEST(WindowKeys, TextAfterAKeyTakenFromItsPressIsNotTypedTwice) {
  WindowKeys keys;
  Machine m;
  // Alt+X, then a plain y: the x text of Alt+X is dropped, the y typed.
  press(keys, m, {SDL_SCANCODE_X, kAlt, SDLK_x, "x"});
  press(keys, m, {SDL_SCANCODE_Y, 0, SDLK_y, "y"});
  // Ctrl+C types no text on X11; the text of the next key must still be typed.
  press(keys, m, {SDL_SCANCODE_C, kCtrl, SDLK_c});
  press(keys, m, {SDL_SCANCODE_Z, 0, SDLK_z, "z"});
  // Text that comes on its own (an input method) is typed.
  std::vector<Keystroke> typed;
  keys.text("ok", typed);
  press_all(m, typed);
  std::vector<std::string> got;
  while (const auto k = m.keyboard.pop()) got.push_back(hex(*k));
  EXPECT_EQ(got, (std::vector<std::string>{"2D00", "1579", "2E03", "2C7A", "186F", "256B"}));
}

}  // namespace
}  // namespace vpc::host
