// The keys of a 101/102-key AT keyboard with the US layout, in one table that the window, the
// --keys option and the BIOS read: where each key lies (its USB usage, which is also SDL's
// scancode), what it sends (its make code in scan code set 1, and whether an E0h prefix comes
// first), its names for --keys, and the characters the US layout prints on it.
//
// The shift and lock keys are left out: they store nothing of their own, and the window and the
// BIOS take their state with each key. Scroll Lock is in, since Ctrl with it is Break.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace vpc {

// A key by its make code in scan code set 1; `grey` for the keys sent with an E0h prefix
// (the cursor block, grey Enter, grey /, Print Screen, Pause).
struct PcKey {
  std::uint8_t make = 0;
  bool grey = false;
  bool operator==(const PcKey&) const = default;
};

struct PcKeyInfo {
  std::uint8_t usb;    // the key's place: its USB HID usage (SDL_Scancode has the same numbers)
  PcKey key;
  const char* names;   // its names for --keys, separated by spaces ("" for the character keys)
  char plain, shifted;  // what the US layout types with it, without and with Shift (0: no text)
};

// Make codes that the BIOS and the hosts name.
namespace make {
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSlash = 0x35;
inline constexpr std::uint8_t kPrintScreen = 0x37;  // grey: Print Screen (E0 37); plain: keypad *
inline constexpr std::uint8_t kScrollLock = 0x46;   // grey: Pause (Ctrl+Pause sends E0 46)
inline constexpr std::uint8_t kF11 = 0x57;
inline constexpr std::uint8_t kF12 = 0x58;
}  // namespace make

inline constexpr std::array<PcKeyInfo, 95> kPcKeyboard{{
    // The letters and digits.
    {4, {0x1E}, "", 'a', 'A'},   {5, {0x30}, "", 'b', 'B'},   {6, {0x2E}, "", 'c', 'C'},
    {7, {0x20}, "", 'd', 'D'},   {8, {0x12}, "", 'e', 'E'},   {9, {0x21}, "", 'f', 'F'},
    {10, {0x22}, "", 'g', 'G'},  {11, {0x23}, "", 'h', 'H'},  {12, {0x17}, "", 'i', 'I'},
    {13, {0x24}, "", 'j', 'J'},  {14, {0x25}, "", 'k', 'K'},  {15, {0x26}, "", 'l', 'L'},
    {16, {0x32}, "", 'm', 'M'},  {17, {0x31}, "", 'n', 'N'},  {18, {0x18}, "", 'o', 'O'},
    {19, {0x19}, "", 'p', 'P'},  {20, {0x10}, "", 'q', 'Q'},  {21, {0x13}, "", 'r', 'R'},
    {22, {0x1F}, "", 's', 'S'},  {23, {0x14}, "", 't', 'T'},  {24, {0x16}, "", 'u', 'U'},
    {25, {0x2F}, "", 'v', 'V'},  {26, {0x11}, "", 'w', 'W'},  {27, {0x2D}, "", 'x', 'X'},
    {28, {0x15}, "", 'y', 'Y'},  {29, {0x2C}, "", 'z', 'Z'},
    {30, {0x02}, "", '1', '!'},  {31, {0x03}, "", '2', '@'},  {32, {0x04}, "", '3', '#'},
    {33, {0x05}, "", '4', '$'},  {34, {0x06}, "", '5', '%'},  {35, {0x07}, "", '6', '^'},
    {36, {0x08}, "", '7', '&'},  {37, {0x09}, "", '8', '*'},  {38, {0x0A}, "", '9', '('},
    {39, {0x0B}, "", '0', ')'},
    // The rest of the main block. The key left of Enter on a 102-key keyboard (USB's non-US #)
    // sends what the US backslash key sends; the 102nd key, right of left Shift, is 56h.
    {40, {0x1C}, "enter", 0, 0},
    {41, {0x01}, "esc escape", 0, 0},
    {42, {0x0E}, "backspace", 0, 0},
    {43, {0x0F}, "tab", 0, 0},
    {44, {0x39}, "space", ' ', ' '},
    {45, {0x0C}, "", '-', '_'},  {46, {0x0D}, "", '=', '+'},  {47, {0x1A}, "", '[', '{'},
    {48, {0x1B}, "", ']', '}'},  {49, {0x2B}, "", '\\', '|'}, {50, {0x2B}, "", 0, 0},
    {51, {0x27}, "", ';', ':'},  {52, {0x28}, "", '\'', '"'}, {53, {0x29}, "", '`', '~'},
    {54, {0x33}, "comma", ',', '<'},
    {55, {0x34}, "", '.', '>'},  {56, {0x35}, "", '/', '?'},  {100, {0x56}, "", 0, 0},
    // The function keys.
    {58, {0x3B}, "f1", 0, 0},    {59, {0x3C}, "f2", 0, 0},    {60, {0x3D}, "f3", 0, 0},
    {61, {0x3E}, "f4", 0, 0},    {62, {0x3F}, "f5", 0, 0},    {63, {0x40}, "f6", 0, 0},
    {64, {0x41}, "f7", 0, 0},    {65, {0x42}, "f8", 0, 0},    {66, {0x43}, "f9", 0, 0},
    {67, {0x44}, "f10", 0, 0},   {68, {make::kF11}, "f11", 0, 0}, {69, {make::kF12}, "f12", 0, 0},
    {70, {make::kPrintScreen, true}, "prtsc", 0, 0},
    {71, {make::kScrollLock}, "", 0, 0},
    {72, {make::kScrollLock, true}, "break", 0, 0},
    // The grey cursor block.
    {73, {0x52, true}, "insert", 0, 0}, {74, {0x47, true}, "home", 0, 0},   {75, {0x49, true}, "pgup", 0, 0},
    {76, {0x53, true}, "delete", 0, 0}, {77, {0x4F, true}, "end", 0, 0},    {78, {0x51, true}, "pgdn", 0, 0},
    {79, {0x4D, true}, "right", 0, 0},  {80, {0x4B, true}, "left", 0, 0},   {81, {0x50, true}, "down", 0, 0},
    {82, {0x48, true}, "up", 0, 0},
    // The keypad.
    {84, {make::kSlash, true}, "kp/", 0, 0}, {85, {0x37}, "kp*", 0, 0},   {86, {0x4A}, "kp-", 0, 0},
    {87, {0x4E}, "kp+", 0, 0},          {88, {make::kEnter, true}, "kpenter", 0, 0},
    {89, {0x4F}, "kp1", 0, 0},          {90, {0x50}, "kp2", 0, 0},      {91, {0x51}, "kp3", 0, 0},
    {92, {0x4B}, "kp4", 0, 0},          {93, {0x4C}, "kp5", 0, 0},      {94, {0x4D}, "kp6", 0, 0},
    {95, {0x47}, "kp7", 0, 0},          {96, {0x48}, "kp8", 0, 0},      {97, {0x49}, "kp9", 0, 0},
    {98, {0x52}, "kp0", 0, 0},          {99, {0x53}, "kp.", 0, 0},
}};

// The key at a USB usage, or null for a place the table does not have.
constexpr const PcKeyInfo* pc_key_at_usb(unsigned usb) {
  for (const PcKeyInfo& k : kPcKeyboard)
    if (k.usb == usb) return &k;
  return nullptr;
}

// The key that types a printable ASCII character on the US layout, and whether Shift is held
// for it; null for other characters.
constexpr const PcKeyInfo* pc_key_typing(char c, bool& shift) {
  if (c == 0) return nullptr;
  for (const PcKeyInfo& k : kPcKeyboard) {
    if (k.plain == c || k.shifted == c) {
      shift = k.plain != c;
      return &k;
    }
  }
  return nullptr;
}

// The value of a keypad digit key (0-9), or -1 for any other key.
constexpr int keypad_digit(PcKey key) {
  constexpr std::uint8_t kDigitMakes[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (key.grey) return -1;
  for (int d = 0; d < 10; ++d)
    if (kDigitMakes[d] == key.make) return d;
  return -1;
}

}  // namespace vpc
