// INT 16h, the BIOS keyboard service, on the machine's key buffer:
//   00h, 10h  wait for a key and take it: AX = scan code << 8 | ASCII
//   01h, 11h  is a key waiting: ZF clear and AX = the key, which stays in the buffer;
//             ZF set when none waits
// 10h/11h give the keys of the enhanced keyboard as stored; 00h/01h give them as an 84-key
// keyboard would have typed them and pass over (take out of the buffer) those it could not
// type (bios_keystroke.h).
#include "vpc/machine/machine.h"
#include "vpc/services/bios.h"
#include "vpc/services/bios_keystroke.h"
#include "vpc/services/unsupported.h"

namespace vpc {

namespace {
constexpr std::uint32_t kBreakFlag = 0x471;  // BIOS data area: bit 7 set by Ctrl+Break
}

std::optional<std::uint16_t> Bios::next_standard_key(bool take) {
  while (const auto stored = m_->keyboard.peek()) {
    const auto key = standard_key(*stored);
    if (!key || take) m_->keyboard.pop();
    if (key) return key;
  }
  return std::nullopt;
}

void Bios::ctrl_break() {
  m_->keyboard.clear();
  m_->mem.write8(kBreakFlag, static_cast<std::uint8_t>(m_->mem.read8(kBreakFlag) | 0x80));
  m_->dispatch(0x1B);
  m_->keyboard.push(0x0000);
}

void Bios::int16(Regs& r) {
  switch (r.ah()) {
    case 0x00: {
      std::optional<std::uint16_t> key;
      while (!(key = next_standard_key(true))) m_->wait_for_key();
      r.set_ax(*key);
      break;
    }
    case 0x10:
      while (m_->keyboard.empty()) m_->wait_for_key();
      r.set_ax(enhanced_key(*m_->keyboard.pop()));
      break;
    case 0x01:
    case 0x11: {
      const bool standard = r.ah() == 0x01;
      const auto key = standard ? next_standard_key(false) : m_->keyboard.peek();
      r.zero = !key;
      if (key) r.set_ax(standard ? *key : enhanced_key(*key));
      break;
    }
    default: unsupported(0x16, r.ah(), 2);
  }
}

}  // namespace vpc
