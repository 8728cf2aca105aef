// INT 16h, the BIOS keyboard service, on the machine's key buffer:
//   00h, 10h  wait for a key and take it: AX = scan code << 8 | ASCII
//   01h, 11h  is a key waiting: ZF clear and AX = the key, which stays in the buffer;
//             ZF set when none waits
#include "vpc/machine/machine.h"
#include "vpc/services/bios.h"
#include "vpc/services/unsupported.h"

namespace vpc {

void Bios::int16(Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      while (m_->keyboard.empty()) m_->wait_for_key();
      r.set_ax(*m_->keyboard.pop());
      break;
    case 0x01:
    case 0x11:
      if (const auto key = m_->keyboard.peek()) {
        r.zero = false;
        r.set_ax(*key);
      } else {
        r.zero = true;
      }
      break;
    default: unsupported(0x16, r.ah(), 2);
  }
}

}  // namespace vpc
