/*
 * Emulates the DMA controller's four 8-bit channels on ports 00h-0Fh and their page-register
 * ports. Programs load address and count byte by byte through a shared flip-flop, and each
 * base-register write also sets the current register. Devices move data with read() or write(),
 * both built on transfer(), which copies in runs bounded by the count, the 64 KB page and the
 * request, then reloads or masks the channel at terminal count. Each port access that touches a
 * channel's state first runs that channel's sync hook.
 */
#include "vpc/devices/dma.h"

#include <algorithm>
#include <cstring>

namespace vpc {

namespace {
// Page-register ports of channels 0 to 3 in channel order: the index into this table is the
// channel number.
constexpr std::uint16_t kPagePort[4] = {0x87, 0x83, 0x81, 0x82};
}

void Dma::attach(Board& b) {
  mem_ = &b.mem;
  const PortHandler h = port_handler<&Dma::port_read, &Dma::port_write>(this);
  for (std::uint16_t p = 0x00; p <= 0x0F; ++p) b.ports.claim(p, h);
  for (std::uint16_t p : kPagePort) b.ports.claim(p, h);
}

// The page register supplies bits 16-23 above the 16-bit current address; the page never changes
// when the address wraps, so a transfer stays within one 64 KB page.
std::uint32_t Dma::address(int ch) const {
  return (static_cast<std::uint32_t>(c_[ch].page) << 16) | c_[ch].addr;
}

std::uint8_t Dma::port_read(std::uint16_t port) {
  for (int ch = 0; ch < 4; ++ch)
    if (port == kPagePort[ch]) return c_[ch].page;
  // Ports 0-7 pair up per channel: even ports hold the address, odd ones the count; the flip-flop
  // gives the low byte first, then the high byte, and toggles on each access.
  if (port < 8) {
    const int ch = port >> 1;
    sync(ch);
    const std::uint16_t v = (port & 1) ? static_cast<std::uint16_t>(c_[ch].count) : c_[ch].addr;
    const std::uint8_t out = flipflop_ ? static_cast<std::uint8_t>(v >> 8) : static_cast<std::uint8_t>(v);
    flipflop_ = !flipflop_;
    return out;
  }
  if (port == 0x08) {
    for (int ch = 0; ch < 4; ++ch) sync(ch);
    const std::uint8_t v = status_;
    status_ &= 0xF0;  // terminal-count bits clear on read
    return v;
  }
  return 0xFF;
}

void Dma::port_write(std::uint16_t port, std::uint8_t v) {
  for (int ch = 0; ch < 4; ++ch)
    if (port == kPagePort[ch]) {
      sync(ch);
      c_[ch].page = v;
      return;
    }
  if (port < 8) {
    const int ch = port >> 1;
    sync(ch);
    Channel& c = c_[ch];
    std::uint16_t& base = (port & 1) ? c.base_count : c.base_addr;
    if (!flipflop_)
      base = static_cast<std::uint16_t>((base & 0xFF00) | v);
    else
      base = static_cast<std::uint16_t>((base & 0x00FF) | (v << 8));
    flipflop_ = !flipflop_;
    // Writing a base register writes the current register too.
    if (port & 1)
      c.count = c.base_count;
    else
      c.addr = c.base_addr;
    return;
  }
  switch (port) {
    case 0x08: return;  // command register: the defaults are all the PC uses
    case 0x09: return;  // software requests: not used
    case 0x0A: {
      const int ch = v & 3;
      sync(ch);
      if (v & 4)
        mask_ |= static_cast<std::uint8_t>(1 << ch);
      else
        mask_ &= static_cast<std::uint8_t>(~(1 << ch));
      sync(ch);  // the device sees the new mask
      return;
    }
    case 0x0B: {
      const int ch = v & 3;
      sync(ch);
      c_[ch].mode = v;
      return;
    }
    case 0x0C: flipflop_ = false; return;
    case 0x0D:
      for (int ch = 0; ch < 4; ++ch) sync(ch);
      flipflop_ = false;
      mask_ = 0x0F;
      status_ = 0;
      for (int ch = 0; ch < 4; ++ch) sync(ch);
      return;
    case 0x0E:
      for (int ch = 0; ch < 4; ++ch) sync(ch);
      mask_ = 0;
      for (int ch = 0; ch < 4; ++ch) sync(ch);
      return;
    case 0x0F:
      for (int ch = 0; ch < 4; ++ch) sync(ch);
      mask_ = v & 0x0F;
      for (int ch = 0; ch < 4; ++ch) sync(ch);
      return;
    default: return;
  }
}

template <class Copy>
Dma::Result Dma::transfer(int ch, std::size_t n, Copy copy) {
  Result r;
  if (ch < 0 || ch > 3) return r;
  Channel& c = c_[ch];
  while (r.bytes < n && !masked(ch)) {
    if (c.count < 0) break;
    // Bytes until terminal count, until the address wraps within its 64 KB page, and asked.
    const bool down = c.mode & 0x20;
    // Example: count 00FFh, address FF80h and n = 1000 move min(256, 1000, 128) = 128 bytes, wrap
    // the address to 0000h in the same page, then move the remaining 128 and reach terminal count.
    std::size_t run = static_cast<std::size_t>(c.count) + 1;
    run = std::min(run, n - r.bytes);
    run = std::min<std::size_t>(run, down ? c.addr + 1u : 0x10000u - c.addr);
    const std::uint32_t lin = address(ch);
    if (down) {
      // Rare: move byte by byte downwards.
      for (std::size_t i = 0; i < run; ++i) {
        // The address changes after each byte, so the linear address is recomputed every time
        // instead of reusing lin.
        copy(*mem_, address(ch), r.bytes + i, 1);
        c.addr = static_cast<std::uint16_t>(c.addr - 1);
      }
    } else {
      copy(*mem_, lin, r.bytes, run);
      c.addr = static_cast<std::uint16_t>(c.addr + run);
    }
    c.count -= static_cast<std::int32_t>(run);
    r.bytes += run;
    if (c.count < 0) {
      r.terminal_count = true;
      status_ |= static_cast<std::uint8_t>(1 << ch);
      // Auto-initialise: the base registers reload, and the loop goes on moving the rest of the
      // request.
      if (c.mode & 0x10) {
        c.addr = c.base_addr;
        c.count = c.base_count;
      } else {
        mask_ |= static_cast<std::uint8_t>(1 << ch);  // the channel masks itself at the end
        c.count = 0xFFFF;
        break;
      }
    }
  }
  return r;
}

Dma::Result Dma::read(int ch, std::uint8_t* dst, std::size_t n) {
  return transfer(ch, n, [dst](Memory& mem, std::uint32_t lin, std::size_t at, std::size_t len) {
    auto s = mem.span(lin, static_cast<std::uint32_t>(len));
    std::memcpy(dst + at, s.data(), len);
  });
}

Dma::Result Dma::write(int ch, const std::uint8_t* src, std::size_t n) {
  return transfer(ch, n, [src](Memory& mem, std::uint32_t lin, std::size_t at, std::size_t len) {
    auto s = mem.span(lin, static_cast<std::uint32_t>(len));
    std::memcpy(s.data(), src + at, len);
  });
}

}  // namespace vpc
