/*
 * Maps registered C++ handlers to far pointers: entry i gets the code selector and offset
 * kFirstOffset + i * kStride. is_handler inverts that mapping, and call dispatches through it,
 * faulting on any pointer that names no entry.
 */
#include "vpc/core/cpu.h"

#include <cstdio>
#include <string>

#include "vpc/core/fault.h"
#include "vpc/core/memory.h"

namespace vpc {

// Registering a function again returns its existing pointer, so the two pointers compare equal.
FarPtr Cpu::handler(Plain fn) {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].plain == fn)
      return FarPtr{static_cast<std::uint32_t>(kFirstOffset + i * kStride), Memory::kCodeSelector};
  entries_.push_back(Entry{fn, nullptr, nullptr});
  return FarPtr{static_cast<std::uint32_t>(kFirstOffset + (entries_.size() - 1) * kStride),
                Memory::kCodeSelector};
}

FarPtr Cpu::handler(WithCtx fn, void* ctx) {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].with_ctx == fn && entries_[i].ctx == ctx)
      return FarPtr{static_cast<std::uint32_t>(kFirstOffset + i * kStride), Memory::kCodeSelector};
  entries_.push_back(Entry{nullptr, fn, ctx});
  return FarPtr{static_cast<std::uint32_t>(kFirstOffset + (entries_.size() - 1) * kStride),
                Memory::kCodeSelector};
}

bool Cpu::is_handler(FarPtr p) const {
  if (p.sel != Memory::kCodeSelector || p.off < kFirstOffset) return false;
  const std::uint32_t rel = p.off - kFirstOffset;
  // Example: offset 1020h gives rel 20h and entry 2, valid once three entries exist; 1008h fails
  // the stride test.
  return rel % kStride == 0 && rel / kStride < entries_.size();
}

void Cpu::call(FarPtr p) const {
  if (!is_handler(p)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "call to %04X:%08X, which holds no code", p.sel, p.off);
    fault(buf);
  }
  const Entry& e = entries_[(p.off - kFirstOffset) / kStride];
  if (e.plain)
    e.plain();
  else
    e.with_ctx(e.ctx);
}

}  // namespace vpc
