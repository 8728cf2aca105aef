/*
 * Carries out INT 21h on the attached machine: int21 clears carry, then dispatches on AH to
 * console, file and memory handlers, and each error goes through fail, which sets carry and puts
 * the DOS code in AX. Console input goes through the BIOS standard key read, holding an extended
 * key's scan code in pending_scan_ between calls. File work goes to the FileLayer rooted at the
 * configured data directory, and memory blocks go to the machine's DPMI host. attach must run
 * before any call, since the handlers dereference m_.
 */
#include "vpc/services/dos.h"

#include <string>

#include "vpc/machine/machine.h"
#include "vpc/services/unsupported.h"

namespace vpc {

namespace {
constexpr std::uint32_t kMaxPath = 128;           // DOS path buffer, NUL included
constexpr std::uint32_t kMaxDollarString = 65536;  // one segment's worth
}  // namespace

// Also builds the PSP and environment block from memory and configuration, so process() has
// meaning only after attach.
void Dos::attach(Machine& m) {
  m_ = &m;
  files_.set_directory(m.config().data_dir);
  process_ = build_process_blocks(m.mem, m.config());
}

void Dos::fail(Regs& r, std::uint16_t code) {
  r.carry = true;
  r.set_ax(code);
}

void Dos::int21(Regs& r) {
  // Cleared first so that every function that does not fail returns with carry clear.
  r.carry = false;
  switch (r.ah()) {
    case 0x02: m_->console(1, std::string(1, static_cast<char>(r.edx))); break;
    case 0x06: direct_console(r); break;
    case 0x07:
    case 0x08: r.set_al(console_key()); break;
    case 0x09: print_dollar_string(r); break;
    case 0x0B: r.set_al(console_key_waiting() ? 0xFF : 0x00); break;
    case 0x3D: open(r); break;
    case 0x3E:
      if (const std::uint16_t e = files_.close(r.bx())) fail(r, e);
      break;
    case 0x3F: read(r); break;
    case 0x40: write(r); break;
    case 0x42: seek(r); break;
    case 0x48: alloc(r); break;
    case 0x49:
      if (!m_->dpmi.free_dos_block(r.es)) fail(r, kDosInvalidBlock);
      break;
    // Unwinds out of the interrupt to the program shell, carrying the status in AL.
    case 0x4C: throw Terminate{r.al()};
    default: unsupported(0x21, r.ah(), 2);
  }
}

std::uint8_t Dos::console_key() {
  if (pending_scan_) {
    const std::uint8_t scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  std::optional<std::uint16_t> taken;
  while (!(taken = m_->bios.next_standard_key(true))) m_->wait_for_key();
  const std::uint16_t key = *taken;
  const auto ascii = static_cast<std::uint8_t>(key);
  // An extended key gives 0 now and leaves its scan code for the next call: 3B00h gives 00h, then
  // 3Bh.
  if (ascii == 0) pending_scan_ = static_cast<std::uint8_t>(key >> 8);
  return ascii;
}

// A held scan code counts as a waiting key, so functions 06h and 0Bh report it before any new key.
bool Dos::console_key_waiting() { return pending_scan_ || m_->bios.next_standard_key(false); }

void Dos::direct_console(Regs& r) {
  const auto dl = static_cast<std::uint8_t>(r.edx);
  if (dl != 0xFF) {
    m_->console(1, std::string(1, static_cast<char>(dl)));
    return;
  }
  // ZF set and AL 0 when nothing waits; otherwise the key is taken, as function 06h consumes it.
  r.zero = !console_key_waiting();
  r.set_al(r.zero ? 0 : console_key());
}

std::string Dos::name_at(std::uint16_t sel, std::uint32_t off) {
  std::string name;
  for (std::uint32_t i = 0; i < kMaxPath; ++i) {
    const char c = static_cast<char>(m_->mem.span(sel, off + i, 1)[0]);
    if (c == 0) return name;
    name += c;
  }
  // A name with no NUL in its first 128 bytes comes back empty, which open turns into file not
  // found.
  return {};  // no NUL within a DOS path's length: no such file
}

void Dos::print_dollar_string(Regs& r) {
  std::string text;
  for (std::uint32_t i = 0;; ++i) {
    // Stops after 64 KB, so a string without a dollar sign faults instead of running on through
    // memory.
    if (i == kMaxDollarString) fault("INT 21h function 09h: no \"$\" ends the string");
    const char c = static_cast<char>(m_->mem.span(r.ds, r.edx + i, 1)[0]);
    if (c == '$') break;
    text += c;
  }
  m_->console(1, text);
}

void Dos::open(Regs& r) {
  // Files are read-only: only access mode 0 (the sharing bits are ignored).
  if ((r.al() & 0x07) != 0) return fail(r, kDosAccessDenied);
  const std::string name = name_at(r.ds, r.edx);
  const FileLayer::Result res = name.empty() ? FileLayer::Result{kDosFileNotFound} : files_.open(name);
  if (!res.ok()) return fail(r, res.error);
  r.set_ax(static_cast<std::uint16_t>(res.value));
}

void Dos::read(Regs& r) {
  const std::uint16_t h = r.bx();
  // Handles below the first file handle are the standard devices, which cannot be read: access
  // denied rather than invalid handle.
  if (!files_.is_open(h)) return fail(r, h < FileLayer::kFirstFile ? kDosAccessDenied : kDosInvalidHandle);
  const std::uint32_t left = files_.remaining(h).value;
  // The count is cut to the bytes left, so the span checked below covers only what is copied: ECX
  // 4096 with 100 left reads 100 and returns EAX 100.
  const std::uint32_t n = r.ecx < left ? r.ecx : left;
  // The bytes go straight into the program's buffer; a buffer past its segment's limit or
  // outside memory is the program's protection fault.
  const auto dst = m_->mem.span(r.ds, r.edx, n);
  const FileLayer::Result res = files_.read(h, dst.data(), n);
  if (!res.ok()) return fail(r, res.error);
  r.eax = res.value;
  // Time is charged only for the bytes actually read.
  m_->spend(static_cast<ns_t>(res.value) * m_->costs.file_byte);
}

void Dos::write(Regs& r) {
  const std::uint16_t h = r.bx();
  if (h == 1 || h == 2) {
    const auto src = m_->mem.span(r.ds, r.edx, r.ecx);
    m_->console(h, std::string_view(reinterpret_cast<const char*>(src.data()), src.size()));
    r.eax = r.ecx;
    return;
  }
  // Open files and the other standard handles deny writing; any other handle is invalid.
  fail(r, files_.is_open(h) || h < FileLayer::kFirstFile ? kDosAccessDenied : kDosInvalidHandle);
}

void Dos::seek(Regs& r) {
  // CX:DX is a signed offset for methods 1 and 2 (and taken as unsigned from the start).
  const std::uint32_t raw = (static_cast<std::uint32_t>(r.cx()) << 16) | r.dx();
  // Method 0 takes CX:DX as unsigned; methods 1 and 2 sign it, so FFFFFFFFh moves back one byte.
  const std::int64_t offset = r.al() == 0 ? std::int64_t{raw} : std::int64_t{static_cast<std::int32_t>(raw)};
  const FileLayer::Result res = files_.seek(r.bx(), offset, r.al());
  if (!res.ok()) return fail(r, res.error);
  r.set_ax(static_cast<std::uint16_t>(res.value));
  r.set_dx(static_cast<std::uint16_t>(res.value >> 16));
}

void Dos::alloc(Regs& r) {
  std::uint16_t largest = 0;
  const auto b = m_->dpmi.alloc_dos_block(r.bx(), &largest);
  if (!b) {
    fail(r, kDosNotEnoughMemory);
    // On failure BX gets the largest block that could have been given, as DOS reports it.
    r.set_bx(largest);
    return;
  }
  // Under the extender the block comes back as a selector (base segment*16).
  r.set_ax(b->selector);
}

}  // namespace vpc
