#include "vpc/services/bios_keystroke.h"

#include <array>

namespace vpc {

namespace {

// One key's four words: plain, with Shift, with Ctrl, with Alt (0: nothing is stored). Alt
// rules over Ctrl, and Ctrl over Shift, as in the BIOS.
struct Row {
  std::uint16_t plain = 0, shift = 0, ctrl = 0, alt = 0;
};

constexpr std::uint8_t kLastMake = make::kF12;
using Table = std::array<Row, kLastMake + 1>;

constexpr std::uint16_t word(unsigned scan, unsigned ch) { return static_cast<std::uint16_t>(scan << 8 | ch); }

// The main block, the function keys and the keypad (keys sent without a prefix).
constexpr Table build_table() {
  Table t{};
  // The characters printed on the keys, without and with Shift: letters give the control
  // character with Ctrl and the scan code alone with Alt; Alt+1..Alt+0 are 78h..81h. The
  // other keys' Ctrl and Alt words follow.
  for (const PcKeyInfo& k : kPcKeyboard) {
    if (k.plain == 0 || k.key.grey || k.key.make > kLastMake) continue;
    const unsigned scan = k.key.make;
    Row& row = t[scan];
    row.plain = word(scan, static_cast<unsigned char>(k.plain));
    row.shift = word(scan, static_cast<unsigned char>(k.shifted));
    if (k.plain >= 'a' && k.plain <= 'z') {
      row.ctrl = word(scan, static_cast<unsigned char>(k.plain) - 0x60);
      row.alt = word(scan, 0);
    } else if (k.plain >= '0' && k.plain <= '9') {
      row.alt = word(0x78 + (scan - 0x02), 0);
    }
  }
  t[0x03].ctrl = word(0x03, 0x00);  // Ctrl+2: NUL
  t[0x07].ctrl = word(0x07, 0x1E);  // Ctrl+6: RS
  t[0x01] = {0x011B, 0x011B, 0x011B, 0x01F0};
  t[0x0C].ctrl = 0x0C1F, t[0x0C].alt = 0x8200;
  t[0x0D].alt = 0x8300;
  t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0x0EF0};
  t[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};
  t[0x1A].ctrl = 0x1A1B, t[0x1A].alt = 0x1AF0;
  t[0x1B].ctrl = 0x1B1D, t[0x1B].alt = 0x1BF0;
  t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0};
  t[0x27].alt = 0x27F0;
  t[0x28].alt = 0x28F0;
  t[0x29].alt = 0x29F0;
  t[0x2B].ctrl = 0x2B1C, t[0x2B].alt = 0x2BF0;
  t[0x33].alt = 0x33F0;
  t[0x34].alt = 0x34F0;
  t[0x35].alt = 0x35F0;
  t[0x37] = {0x372A, 0x372A, 0x9600, 0x37F0};  // keypad *
  t[0x39].ctrl = t[0x39].alt = 0x3920;
  // F1-F10: Shift 54h.., Ctrl 5Eh.., Alt 68h..; F11 and F12 have codes of their own.
  for (unsigned i = 0; i < 10; ++i)
    t[0x3B + i] = {word(0x3B + i, 0), word(0x54 + i, 0), word(0x5E + i, 0), word(0x68 + i, 0)};
  t[make::kF11] = {0x8500, 0x8700, 0x8900, 0x8B00};
  t[make::kF12] = {0x8600, 0x8800, 0x8A00, 0x8C00};
  // The keypad: `plain` is the cursor key (Num Lock off), `shift` the digit; Num Lock swaps
  // them. Alt with these keys types a character by its number, stored only when Alt is let go.
  t[0x47] = {0x4700, 0x4737, 0x7700, 0};
  t[0x48] = {0x4800, 0x4838, 0x8D00, 0};
  t[0x49] = {0x4900, 0x4939, 0x8400, 0};
  t[0x4A] = {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0};  // keypad -
  t[0x4B] = {0x4B00, 0x4B34, 0x7300, 0};
  t[0x4C] = {0x4CF0, 0x4C35, 0x8F00, 0};  // keypad 5 has no cursor meaning: only function 10h sees it
  t[0x4D] = {0x4D00, 0x4D36, 0x7400, 0};
  t[0x4E] = {0x4E2B, 0x4E2B, 0x9000, 0x4EF0};  // keypad +
  t[0x4F] = {0x4F00, 0x4F31, 0x7500, 0};
  t[0x50] = {0x5000, 0x5032, 0x9100, 0};
  t[0x51] = {0x5100, 0x5133, 0x7600, 0};
  t[0x52] = {0x5200, 0x5230, 0x9200, 0};
  t[0x53] = {0x5300, 0x532E, 0x9300, 0};
  return t;
}

constexpr Table kKeys = build_table();

// The keys sent with the E0h prefix that store something.
struct GreyRow {
  std::uint8_t make;
  Row row;
};
constexpr std::array<GreyRow, 13> kGrey{{
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // grey Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // grey /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // Page Up
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // Page Down
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Insert
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Delete
    {make::kPrintScreen, {0, 0, 0x7200, 0}},  // Print Screen: itself and Alt+SysRq store nothing
}};

bool is_keypad_cursor(std::uint8_t make) { return make >= 0x47 && make <= 0x53 && make != 0x4A && make != 0x4E; }

std::optional<Keystroke> stored(std::uint16_t code) {
  if (code == 0) return std::nullopt;
  return Keystroke{code, false};
}

}  // namespace

std::optional<Keystroke> bios_keystroke(PcKey key, const Shifts& s) {
  if (key.make == make::kScrollLock && s.ctrl && !s.alt) return Keystroke{0x0000, true};
  // Ctrl+Alt+Del restarts a PC, which this machine does not do; nothing is stored.
  if (key.make == 0x53 && s.ctrl && s.alt) return std::nullopt;
  const Row* row = nullptr;
  if (key.grey) {
    for (const GreyRow& g : kGrey)
      if (g.make == key.make) row = &g.row;
  } else if (key.make <= kLastMake) {
    row = &kKeys[key.make];
  }
  if (row == nullptr) return std::nullopt;
  if (s.alt) return stored(row->alt);
  if (s.ctrl) return stored(row->ctrl);
  const bool shifted = s.shift != (!key.grey && is_keypad_cursor(key.make) && s.num_lock);
  return stored(shifted ? row->shift : row->plain);
}

std::optional<std::uint16_t> standard_key(std::uint16_t code) {
  const auto scan = static_cast<std::uint8_t>(code >> 8);
  const auto ch = static_cast<std::uint8_t>(code);
  if (scan == 0xE0) return word(ch == 0x0D || ch == 0x0A ? make::kEnter : make::kSlash, ch);
  if (scan > 0x84) return std::nullopt;  // F11, F12 and the enhanced combinations
  if (ch == 0xF0) {
    if (scan == 0) return code;
    return std::nullopt;
  }
  if (ch == 0xE0 && scan != 0) return word(scan, 0);
  return code;
}

std::uint16_t enhanced_key(std::uint16_t code) {
  if (static_cast<std::uint8_t>(code) == 0xF0 && (code >> 8) != 0) return static_cast<std::uint16_t>(code & 0xFF00);
  return code;
}

}  // namespace vpc
