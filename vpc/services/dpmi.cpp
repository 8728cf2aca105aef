/*
 * Handles the DPMI calls of INT 31h: int31 clears carry, reads the function from AX and either
 * answers inline or hands the registers to a private handler, and any handler that fails sets
 * carry and puts an error code in AX through fail. Handlers that change a descriptor get it from
 * own_descriptor, which turns away the flat code and data selectors and unknown selectors. DOS
 * memory blocks pair a conventional segment with a new data selector, and they are recorded in
 * dos_blocks_ so that one selector releases both. attach must come first, because the handlers
 * reach memory and the CPU through m_.
 */
#include "vpc/services/dpmi.h"

#include <cstdio>
#include <string>

#include "vpc/machine/machine.h"
#include "vpc/services/files.h"
#include "vpc/services/unsupported.h"

namespace vpc {

namespace {

constexpr std::uint8_t kGranular = 0x80;   // extended byte: limit counted in 4 KB pages
constexpr std::uint8_t kDataAccess = 0xF2;  // present, privilege 3, data, read/write
// The largest limit the 20-bit limit field holds in byte units.
constexpr std::uint32_t kByteLimitMax = 0xFFFFF;

// Joins two 16-bit register halves; for example, hi 0012h and lo 3456h give 00123456h.
std::uint32_t pair(std::uint16_t hi, std::uint16_t lo) {
  return (static_cast<std::uint32_t>(hi) << 16) | lo;
}
// Writes only the low 16 bits of each register and keeps their upper halves; the high word goes to
// `hi`.
void set_pair(std::uint32_t& hi, std::uint32_t& lo, std::uint32_t v) {
  Regs::set_lo(hi, static_cast<std::uint16_t>(v >> 16));
  Regs::set_lo(lo, static_cast<std::uint16_t>(v));
}

// Compares selector indexes with the low three bits (RPL and table indicator) dropped, so a
// variant of the flat selectors with other low bits still counts as fixed.
bool flat_selector(std::uint16_t sel) {
  return (sel >> 3) == (Memory::kCodeSelector >> 3) || (sel >> 3) == (Memory::kDataSelector >> 3);
}

}  // namespace

void Dpmi::attach(Machine& m) { m_ = &m; }

void Dpmi::fail(Regs& r, std::uint16_t code) {
  r.carry = true;
  r.set_ax(code);
}

// A null return means that carry and AX are already set, so callers only return.
Descriptor* Dpmi::own_descriptor(Regs& r, std::uint16_t function) {
  if (flat_selector(r.bx())) {
    char buf[96];
    std::snprintf(buf, sizeof buf,
                  "INT 31h function %04Xh on selector %04Xh: the program's flat code and data "
                  "selectors are fixed",
                  function, r.bx());
    fault(buf);
  }
  Descriptor* d = m_->mem.descriptor(r.bx());
  if (!d) fail(r, kDpmiInvalidSelector);
  return d;
}

void Dpmi::int31(Regs& r) {
  // Carry is cleared first, so any path that does not call fail reports success.
  r.carry = false;
  const std::uint16_t function = r.ax();
  switch (function) {
    case 0x0000: alloc_descriptor(r); break;
    case 0x0001: free_descriptor(r); break;
    case 0x0006: {
      // Uses the plain lookup rather than own_descriptor, so the base of a flat selector can be
      // read but not changed.
      const Descriptor* d = m_->mem.descriptor(r.bx());
      if (!d) return fail(r, kDpmiInvalidSelector);
      set_pair(r.ecx, r.edx, d->base);
      break;
    }
    case 0x0007:
      if (Descriptor* d = own_descriptor(r, function)) d->base = pair(r.cx(), r.dx());
      break;
    case 0x0008: set_limit(r); break;
    case 0x0009: set_access(r); break;
    case 0x0100: dos_alloc(r); break;
    case 0x0101:
      // Only selectors recorded in dos_blocks_ match; any other selector gets DOS error 9.
      if (!free_dos_block(r.dx())) fail(r, kDosInvalidBlock);
      break;
    case 0x0204: {
      // CX receives the selector and the whole of EDX receives the 32-bit offset.
      const FarPtr p = m_->cpu.vector(r.bl());
      r.set_cx(p.sel);
      r.edx = p.off;
      break;
    }
    case 0x0205:
      // Any value is accepted, as a real host does; calling a vector that names no handler
      // is the fault.
      m_->cpu.set_vector(r.bl(), FarPtr{r.edx, r.cx()});
      break;
    case 0x0400:
      r.set_ax(0x005A);  // version 0.90
      r.set_bx(0x0001);  // 32-bit programs
      // Replaces only CL and keeps the upper bytes of ECX.
      r.ecx = (r.ecx & ~0xFFu) | 3;  // CL: 80386
      r.set_dx(0x0870);  // interrupt controller bases 08h and 70h
      break;
    case 0x0501: alloc_linear(r); break;
    case 0x0502:
      // The handle comes from the low words of SI:DI, as 0501h returned it.
      if (!m_->mem.ext_free(pair(Regs::lo(r.esi), Regs::lo(r.edi)))) fail(r, kDpmiInvalidHandle);
      break;
    default: unsupported(0x31, function, 4);
  }
}

void Dpmi::alloc_descriptor(Regs& r) {
  if (r.cx() != 1) {
    if (r.cx() == 0) return fail(r, kDpmiInvalidValue);
    unsupported(0x31, 0x0000, 4, "more than one descriptor at a time, CX=" + std::to_string(r.cx()));
  }
  const auto sel = m_->mem.alloc_selector();
  if (!sel) return fail(r, kDpmiDescriptorUnavailable);
  // A new descriptor is a present data segment of the program's privilege, base 0, limit 0.
  m_->mem.descriptor(*sel)->access = kDataAccess;
  r.set_ax(*sel);
}

void Dpmi::free_descriptor(Regs& r) {
  // own_descriptor runs first, so flat and unknown selectors are turned away before the DOS-block
  // check.
  if (!own_descriptor(r, 0x0001)) return;
  // A DOS block's selector goes only with its block (0101h).
  for (const DosBlock& b : dos_blocks_)
    if (b.selector == r.bx()) return fail(r, kDpmiInvalidSelector);
  m_->mem.free_selector(r.bx());
}

void Dpmi::set_limit(Regs& r) {
  Descriptor* d = own_descriptor(r, 0x0008);
  if (!d) return;
  const std::uint32_t limit = pair(r.cx(), r.dx());
  // Above 1 MB the limit is counted in 4 KB pages, so its low 12 bits must be set.
  if (limit > kByteLimitMax && (limit & 0xFFF) != 0xFFF) return fail(r, kDpmiInvalidValue);
  d->limit = limit;
  // The stored limit stays in bytes either way; only the granularity bit follows it.
  d->extended = limit > kByteLimitMax ? (d->extended | kGranular) : (d->extended & ~kGranular);
}

void Dpmi::set_access(Regs& r) {
  Descriptor* d = own_descriptor(r, 0x0009);
  if (!d) return;
  const auto access = static_cast<std::uint8_t>(r.ecx);
  const auto ext = static_cast<std::uint8_t>(r.ecx >> 8);
  // Code or data only, at the program's own privilege level; the reserved bit 5 clear.
  if (!(access & 0x10) || ((access >> 5) & 3) != 3 || (ext & 0x20)) return fail(r, kDpmiInvalidValue);
  // The descriptor keeps its 20-bit limit field; the granularity bit decides its unit.
  const bool was_granular = d->extended & kGranular;
  const bool granular = ext & kGranular;
  // For example, a byte limit FFFFFh that becomes granular is stored as FFFFFFFFh, and a granular
  // FFFFFFFh that becomes byte-granular is stored as FFFFh.
  const std::uint32_t field = was_granular ? d->limit >> 12 : d->limit;
  d->limit = granular ? (field << 12) | 0xFFF : field;
  d->access = access;
  // Takes bits 7, 6 and 4 from CH and keeps the old low nibble.
  d->extended = static_cast<std::uint8_t>((ext & 0xD0) | (d->extended & 0x0F));
}

std::optional<Dpmi::DosBlock> Dpmi::alloc_dos_block(std::uint32_t paragraphs, std::uint16_t* largest) {
  const auto seg = m_->mem.dos_alloc(paragraphs, largest);
  if (!seg) return std::nullopt;
  const auto sel = m_->mem.alloc_selector();
  // The segment is given back so it does not leak, and largest is set to 0 even though memory was
  // found.
  if (!sel) {
    m_->mem.dos_free(*seg);
    if (largest) *largest = 0;
    return std::nullopt;
  }
  Descriptor* d = m_->mem.descriptor(*sel);
  // For example, segment 2000h with 10h paragraphs gives base 20000h and limit FFh.
  d->base = static_cast<std::uint32_t>(*seg) << 4;
  d->limit = paragraphs * 16 - 1;
  d->access = kDataAccess;
  const DosBlock b{*seg, *sel};
  dos_blocks_.push_back(b);
  return b;
}

bool Dpmi::free_dos_block(std::uint16_t selector) {
  for (std::size_t i = 0; i < dos_blocks_.size(); ++i)
    if (dos_blocks_[i].selector == selector) {
      m_->mem.dos_free(dos_blocks_[i].segment);
      m_->mem.free_selector(selector);
      dos_blocks_.erase(dos_blocks_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

void Dpmi::dos_alloc(Regs& r) {
  std::uint16_t largest = 0;
  const auto b = alloc_dos_block(r.bx(), &largest);
  if (!b) {
    fail(r, kDosNotEnoughMemory);
    // BX is set after fail so that AX keeps error 8 and BX holds the largest free block.
    r.set_bx(largest);
    return;
  }
  r.set_ax(b->segment);
  r.set_dx(b->selector);
}

void Dpmi::alloc_linear(Regs& r) {
  // For example, BX=1 and CX=0 request 10000h bytes.
  const std::uint32_t bytes = pair(r.bx(), r.cx());
  if (bytes == 0) return fail(r, kDpmiInvalidValue);
  const auto b = m_->mem.ext_alloc(bytes);
  if (!b) return fail(r, kDpmiPhysicalUnavailable);
  set_pair(r.ebx, r.ecx, b->linear);
  set_pair(r.esi, r.edi, b->handle);
}

}  // namespace vpc
