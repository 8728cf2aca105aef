/*
 * Holds RAM as two byte vectors: conventional memory from address 0, and the extended pool from
 * kExtendedBase. Everything between them, the VGA window included, is outside RAM. A selector
 * access is checked against its LDT descriptor's limit, moved by its base, and then checked as a
 * linear range. The DOS arena and the extended pool are first-fit allocators over block lists kept
 * sorted by address.
 */
#include "vpc/core/memory.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "vpc/core/fault.h"

namespace vpc {

namespace {
std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08Xh", v);
  return buf;
}
constexpr std::uint32_t kLdtEntries = 8192;
}  // namespace

Memory::Memory(const MemoryConfig& cfg) : cfg_(cfg) {
  // Conventional memory may not reach into the VGA window and is rounded down to whole paragraphs;
  // the arena start is rounded up, so 0x20005 becomes 0x20010.
  if (cfg_.conventional_bytes > kVgaWindow) cfg_.conventional_bytes = kVgaWindow;
  cfg_.conventional_bytes &= ~0xFu;
  cfg_.dos_arena_start = (cfg_.dos_arena_start + 15) & ~0xFu;
  conv_.assign(cfg_.conventional_bytes, 0);
  ext_.assign(cfg_.extended_bytes, 0);
  ldt_.resize(kLdtEntries);
  // The program's flat code and data selectors.
  for (std::uint16_t sel : {kCodeSelector, kDataSelector}) {
    // 000Fh >> 3 and 0017h >> 3 are LDT entries 1 and 2, so alloc_selector hands out entry 3
    // first.
    Descriptor& d = ldt_[sel >> 3];
    d.in_use = true;
    d.base = 0;
    d.limit = 0xFFFFFFFFu;
    d.access = sel == kCodeSelector ? 0xFA : 0xF2;
    d.extended = 0xC0;
  }
}

bool Memory::is_ram(std::uint32_t linear, std::uint32_t len) const {
  // The sum is 64-bit because in 32 bits linear FFFFFFFFh with len 2 would wrap to 1 and pass the
  // conventional test.
  const std::uint64_t end = static_cast<std::uint64_t>(linear) + len;
  if (end <= conv_.size()) return true;
  // A range that straddles conventional and extended memory, or touches the gap between them, is
  // not RAM.
  return linear >= kExtendedBase && end <= kExtendedBase + static_cast<std::uint64_t>(ext_.size());
}

std::span<std::uint8_t> Memory::span(std::uint32_t linear, std::uint32_t len) {
  const std::uint64_t end = static_cast<std::uint64_t>(linear) + len;
  if (end <= conv_.size()) return {conv_.data() + linear, len};
  if (linear >= kExtendedBase && end <= kExtendedBase + static_cast<std::uint64_t>(ext_.size()))
    return {ext_.data() + (linear - kExtendedBase), len};
  fault("memory access outside RAM at linear address " + hex(linear) + ", " +
        std::to_string(len) + " bytes");
}

std::uint32_t Memory::linear(std::uint16_t selector, std::uint32_t offset, std::uint32_t len) const {
  const Descriptor* d = descriptor(selector);
  if (!d) fault("general protection fault: selector " + hex(selector) + " is not allocated");
  const std::uint64_t last = static_cast<std::uint64_t>(offset) + len;
  // The limit is inclusive, so with limit FFFFh a 2-byte access at FFFEh passes and a 3-byte one
  // faults; a zero-length access is never limit-checked.
  if (len > 0 && last - 1 > d->limit)
    fault("general protection fault: offset " + hex(offset) + " + " + std::to_string(len) +
          " beyond the limit of selector " + hex(selector));
  return d->base + offset;
}

std::span<std::uint8_t> Memory::span(std::uint16_t selector, std::uint32_t offset, std::uint32_t len) {
  // The limit check against the descriptor comes first, then the RAM check on the resulting linear
  // range.
  return span(linear(selector, offset, len), len);
}

std::uint8_t Memory::read8(std::uint32_t a) { return span(a, 1)[0]; }
std::uint16_t Memory::read16(std::uint32_t a) {
  auto s = span(a, 2);
  return static_cast<std::uint16_t>(s[0] | (s[1] << 8));
}
std::uint32_t Memory::read32(std::uint32_t a) {
  auto s = span(a, 4);
  return static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
         (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
}
void Memory::write8(std::uint32_t a, std::uint8_t v) { span(a, 1)[0] = v; }
void Memory::write16(std::uint32_t a, std::uint16_t v) {
  auto s = span(a, 2);
  s[0] = static_cast<std::uint8_t>(v);
  s[1] = static_cast<std::uint8_t>(v >> 8);
}
void Memory::write32(std::uint32_t a, std::uint32_t v) {
  auto s = span(a, 4);
  for (int i = 0; i < 4; ++i) s[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::optional<std::uint16_t> Memory::dos_alloc(std::uint32_t paragraphs, std::uint16_t* largest) {
  const std::uint32_t first = cfg_.dos_arena_start >> 4;
  const std::uint32_t end = cfg_.conventional_bytes >> 4;
  std::uint32_t cursor = first;
  std::uint32_t best_gap = 0;
  std::size_t insert_at = 0;
  // Gaps are walked in address order: before each block, then, when i equals the size, from the
  // last block to the top of conventional memory.
  for (std::size_t i = 0; i <= dos_blocks_.size(); ++i) {
    const std::uint32_t gap_end = i < dos_blocks_.size() ? dos_blocks_[i].first_para : end;
    const std::uint32_t gap = gap_end > cursor ? gap_end - cursor : 0;
    // Example: with the arena at paragraph 2000h and one block of 100h paragraphs there, a request
    // for 10h sees gap 0 first, then returns segment 2100h. A request for zero paragraphs never
    // allocates and only reports the largest gap.
    if (paragraphs > 0 && gap >= paragraphs) {
      insert_at = i;
      dos_blocks_.insert(dos_blocks_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                         DosBlock{cursor, paragraphs});
      auto s = span(cursor << 4, paragraphs << 4);
      std::fill(s.begin(), s.end(), 0);
      return static_cast<std::uint16_t>(cursor);
    }
    best_gap = std::max(best_gap, gap);
    if (i < dos_blocks_.size()) cursor = dos_blocks_[i].first_para + dos_blocks_[i].paras;
  }
  // Reported in paragraphs and capped at FFFFh so it fits the 16-bit result.
  if (largest) *largest = static_cast<std::uint16_t>(std::min<std::uint32_t>(best_gap, 0xFFFF));
  return std::nullopt;
}

bool Memory::dos_free(std::uint16_t segment) {
  // Only a block's first paragraph frees it; no coalescing is needed because free gaps are
  // recomputed from the sorted list on each allocation.
  for (std::size_t i = 0; i < dos_blocks_.size(); ++i)
    if (dos_blocks_[i].first_para == segment) {
      dos_blocks_.erase(dos_blocks_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

std::optional<ExtBlock> Memory::ext_alloc(std::uint32_t bytes) {
  if (bytes == 0) return std::nullopt;
  // Rounded up to 16 bytes in 64 bits so sizes near 4 GB don't wrap: 17 bytes takes 32.
  const std::uint64_t need = (static_cast<std::uint64_t>(bytes) + 15) & ~std::uint64_t{15};
  std::uint64_t cursor = 0;
  for (std::size_t i = 0; i <= ext_blocks_.size(); ++i) {
    const std::uint64_t gap_end =
        i < ext_blocks_.size() ? ext_blocks_[i].linear - kExtendedBase : ext_.size();
    if (gap_end >= cursor + need) {
      Ext e{next_handle_++, static_cast<std::uint32_t>(kExtendedBase + cursor),
            static_cast<std::uint32_t>(need)};
      ext_blocks_.insert(ext_blocks_.begin() + static_cast<std::ptrdiff_t>(i), e);
      std::fill_n(ext_.begin() + static_cast<std::ptrdiff_t>(cursor), need, 0);
      return ExtBlock{e.linear, e.handle};
    }
    if (i < ext_blocks_.size())
      cursor = ext_blocks_[i].linear - kExtendedBase + ext_blocks_[i].bytes;
  }
  return std::nullopt;
}

bool Memory::ext_free(std::uint32_t handle) {
  for (std::size_t i = 0; i < ext_blocks_.size(); ++i)
    if (ext_blocks_[i].handle == handle) {
      ext_blocks_.erase(ext_blocks_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

std::optional<std::uint16_t> Memory::alloc_selector() {
  // Entry 0 stays unused; LDT selectors carry TI (bit 2) and RPL 3.
  for (std::uint32_t i = 1; i < ldt_.size(); ++i)
    if (!ldt_[i].in_use) {
      ldt_[i] = Descriptor{};
      ldt_[i].in_use = true;
      // Index 3 becomes selector 001Fh; the cleared descriptor has base 0 and limit 0 until the
      // caller sets them.
      return static_cast<std::uint16_t>((i << 3) | 7);
    }
  return std::nullopt;
}

bool Memory::free_selector(std::uint16_t sel) {
  Descriptor* d = descriptor(sel);
  if (!d) return false;
  *d = Descriptor{};
  return true;
}

Descriptor* Memory::descriptor(std::uint16_t sel) {
  const std::uint32_t i = sel >> 3;
  // Only the index bits count, so the TI and RPL bits are ignored: 0008h and 000Fh name the same
  // entry. Index 0 is never valid.
  if (i == 0 || i >= ldt_.size() || !ldt_[i].in_use) return nullptr;
  return &ldt_[i];
}
const Descriptor* Memory::descriptor(std::uint16_t sel) const {
  return const_cast<Memory*>(this)->descriptor(sel);
}

}  // namespace vpc
