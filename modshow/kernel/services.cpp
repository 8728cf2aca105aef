#include "modshow/kernel/services.h"

#include <cstring>
#include <string>

#include "vpc/pc.h"

namespace modshow {

memhandles_t memhandles;
std::uint8_t printon = 0;

namespace {
constexpr std::uint32_t kScratchBytes = 512;
std::uint32_t scratch = 0;  // linear address of the scratch area, 0 until allocated

// Copies a NUL-terminated text of at most `limit` bytes into the scratch area (with a NUL)
// and returns its linear address and length.
std::uint32_t stage_text(const char* text, std::uint32_t limit, std::uint32_t& length) {
  if (scratch == 0) init_services();
  std::uint32_t n = 0;
  while (n < limit && n < kScratchBytes - 2 && text[n] != '\0') ++n;
  auto s = vpc::mem(scratch, n + 1);
  std::memcpy(s.data(), text, n);
  s[n] = 0;
  length = n;
  return scratch;
}

bool dos(vpc::Regs& r) {
  r.ds = vpc::Memory::kDataSelector;
  vpc::int86(0x21, r);
  return !r.carry;
}

bool dpmi(vpc::Regs& r) {
  vpc::int86(0x31, r);
  return !r.carry;
}

void dos_print_line(const char* message) {
  std::string text = message;
  text += "\r\n$";
  std::uint32_t len = 0;
  const std::uint32_t at = stage_text(text.c_str(), 0xFFFFFFFFu, len);
  vpc::Regs r;
  r.set_ah(0x09);
  r.edx = at;
  dos(r);
}
}  // namespace

void init_services() {
  if (scratch != 0) return;
  vpc::Regs r;
  r.set_ah(0x48);
  r.set_bx(kScratchBytes / 16);
  if (!dos(r)) {
    // Without conventional memory nothing can be said through DOS: leave at once.
    vpc::terminate(255);
  }
  // Under the extender the block comes back as a selector; its base is the block's address.
  vpc::Regs b;
  b.set_ax(0x0006);
  b.set_bx(r.ax());
  if (!dpmi(b)) vpc::terminate(255);
  scratch = static_cast<std::uint32_t>(b.cx()) << 16 | b.dx();
}

void reset_services() {
  memhandles = memhandles_t{};
  printon = 0;
  scratch = 0;
}

selresult makeglobseg(std::uint32_t base) {
  vpc::Regs r;
  r.set_ax(0x0000);
  r.set_cx(1);
  if (!dpmi(r)) return {};
  const std::uint16_t sel = r.ax();
  r = vpc::Regs{};
  r.set_ax(0x0007);
  r.set_bx(sel);
  r.set_cx(static_cast<std::uint16_t>(base >> 16));
  r.set_dx(static_cast<std::uint16_t>(base));
  if (!dpmi(r)) return {};
  r = vpc::Regs{};
  r.set_ax(0x0008);
  r.set_bx(sel);
  r.set_cx(0xFFFF);
  r.set_dx(0xFFFF);
  if (!dpmi(r)) return {};
  r = vpc::Regs{};
  r.set_ax(0x0009);
  r.set_bx(sel);
  // Present read/write data, with the privilege level of our own code segment; page
  // granular, 32-bit.
  const std::uint16_t dpl = (vpc::Memory::kCodeSelector & 3) << 5;
  r.set_cx(static_cast<std::uint16_t>(0xC000 | 0x92 | dpl));
  if (!dpmi(r)) return {};
  return {sel, false};
}

bool delglobseg(std::uint32_t) { return true; }

memresult getmem(std::uint32_t size) {
  vpc::Regs r;
  r.set_ax(0x0501);
  r.set_bx(static_cast<std::uint16_t>(size >> 16));
  r.set_cx(static_cast<std::uint16_t>(size));
  if (!dpmi(r)) return {};
  if (memhandles.count < memhandles.handle.size())
    memhandles.handle[memhandles.count++] =
        (static_cast<std::uint32_t>(r.esi & 0xFFFF) << 16) | (r.edi & 0xFFFF);
  return {(static_cast<std::uint32_t>(r.bx()) << 16) | r.cx(), false};
}

std::uint32_t getmem_or_die(std::uint32_t size) {
  const memresult m = getmem(size);
  if (m.failed) fatal("Error allocating memory !!!");
  return m.linear;
}

void freeallmem() {
  for (std::uint32_t i = memhandles.count; i-- > 0;) {
    vpc::Regs r;
    r.set_ax(0x0502);
    r.esi = memhandles.handle[i] >> 16;
    r.edi = memhandles.handle[i] & 0xFFFF;
    dpmi(r);
  }
}

vpc::FarPtr getvect(std::uint8_t n) {
  vpc::Regs r;
  r.set_ax(0x0204);
  r.set_bl(n);
  dpmi(r);
  return vpc::FarPtr{r.edx, r.cx()};
}

void setvect(std::uint8_t n, vpc::FarPtr p) {
  vpc::Regs r;
  r.set_ax(0x0205);
  r.set_bl(n);
  r.set_cx(p.sel);
  r.edx = p.off;
  dpmi(r);
}

std::uint32_t openfile(const char* name) {
  std::uint32_t len = 0;
  const std::uint32_t at = stage_text(name, 0xFFFFFFFFu, len);
  vpc::Regs r;
  r.set_ax(0x3D00);
  r.edx = at;
  if (!dos(r)) fileerror(fileerr::open);
  return r.ax();
}

std::uint32_t lenfile(std::uint32_t handle) {
  vpc::Regs r;
  r.set_ax(0x4202);
  r.set_bx(static_cast<std::uint16_t>(handle));
  // A length that cannot be measured can't be loaded either.
  if (!dos(r)) fileerror(fileerr::load);
  const std::uint32_t length = (static_cast<std::uint32_t>(r.dx()) << 16) | r.ax();
  r = vpc::Regs{};
  r.set_ax(0x4200);
  r.set_bx(static_cast<std::uint16_t>(handle));
  if (!dos(r)) fileerror(fileerr::load);
  return length;
}

void loadfile(std::uint32_t handle, std::uint32_t buffer, std::uint32_t count) {
  vpc::Regs r;
  r.set_ah(0x3F);
  r.set_bx(static_cast<std::uint16_t>(handle));
  r.ecx = count;
  r.edx = buffer;
  if (!dos(r)) fileerror(fileerr::load);
  // Fewer bytes than asked means a truncated data file: the parts would run on stale memory.
  if (r.eax != count) fileerror(fileerr::load);
}

void readfile(std::uint32_t handle, std::uint32_t buffer, std::uint32_t count) {
  loadfile(handle, buffer, count);
}

void closefile(std::uint32_t handle) {
  vpc::Regs r;
  r.set_ah(0x3E);
  r.set_bx(static_cast<std::uint16_t>(handle));
  dos(r);
}

void printstr(std::uint32_t handle, const char* text, std::uint32_t limit) {
  if (printon == 0) return;
  // The text reaches DOS through the scratch area, a piece at a time; it ends at its first
  // NUL or after `limit` bytes.
  std::uint32_t done = 0;
  while (done < limit && text[done] != '\0') {
    std::uint32_t len = 0;
    const std::uint32_t at = stage_text(text + done, limit - done, len);
    vpc::Regs r;
    r.set_ah(0x40);
    r.set_bx(static_cast<std::uint16_t>(handle));
    r.ecx = len;
    r.edx = at;
    dos(r);
    done += len;
  }
}

void printout(const char* text) { printstr(1, text, 0xFFFFFFFFu); }
void printout_limited(const char* text, std::uint32_t limit) { printstr(1, text, limit); }
void printerr(const char* text) { printstr(2, text, 0xFFFFFFFFu); }

void fatal(const char* message) {
  dos_print_line(message);
  vpc::Regs r;
  r.set_ax(0x4CFF);
  dos(r);
  vpc::terminate(255);  // not reached: DOS terminate does not return
}

void fileerror(fileerr which) {
  fatal(which == fileerr::load ? "Error loading !!!" : "Error opening !!!");
}

}  // namespace modshow
