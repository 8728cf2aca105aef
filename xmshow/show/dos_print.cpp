// The text of INT 21h 09h must sit in the machine's memory at DS:EDX. The program's own data
// is not there, so the text goes into a small linear block from DPMI 0501h (extended memory,
// which is still there when conventional memory has run out) and the block is freed after.
#include "xmshow/show/dos_print.h"

#include <algorithm>

#include "vpc/pc.h"

namespace xmshow {

void dos_print(std::string_view text) {
  const auto size = static_cast<std::uint32_t>(text.size() + 1);
  vpc::Regs a;
  a.set_ax(0x0501);
  a.set_bx(static_cast<std::uint16_t>(size >> 16));
  a.set_cx(static_cast<std::uint16_t>(size));
  vpc::int86(0x31, a);
  if (a.carry) return;  // nowhere to put the text: the exit status still tells
  const std::uint32_t linear = static_cast<std::uint32_t>(a.bx()) << 16 | a.cx();
  const auto buf = vpc::mem(linear, size);
  std::copy(text.begin(), text.end(), buf.begin());
  buf[text.size()] = '$';

  vpc::Regs p;
  p.set_ah(0x09);
  p.ds = vpc::Memory::kDataSelector;
  p.edx = linear;
  vpc::int86(0x21, p);

  vpc::Regs f;
  f.set_ax(0x0502);
  f.esi = a.esi;
  f.edi = a.edi;
  vpc::int86(0x31, f);
}

void dos_exit(int status) {
  vpc::Regs r;
  r.set_ah(0x4C);
  r.set_al(static_cast<std::uint8_t>(status));
  vpc::int86(0x21, r);
  vpc::terminate(status);  // not reached: DOS does not return from 4Ch
}

}  // namespace xmshow
