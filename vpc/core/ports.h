// The I/O port bus: 65536 byte-wide ports. A device claims the ports it decodes; an unclaimed
// port reads FFh and ignores writes. Port numbers are cut to 16 bits.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>

namespace vpc {

struct PortHandler {
  std::uint8_t (*read)(void* ctx, std::uint16_t port) = nullptr;
  void (*write)(void* ctx, std::uint16_t port, std::uint8_t value) = nullptr;
  // Optional word-wide access (the GF1's 16-bit data port); without it a word access is two
  // byte accesses, low port first.
  std::uint16_t (*read16)(void* ctx, std::uint16_t port) = nullptr;
  void (*write16)(void* ctx, std::uint16_t port, std::uint16_t value) = nullptr;
  void* ctx = nullptr;
};

// The handler of a device whose ports are served by its member functions:
// `port_handler<&Dev::read, &Dev::write>(this)`, with `std::uint8_t read(std::uint16_t port)` and
// `void write(std::uint16_t port, std::uint8_t value)`; two more members give word-wide access.
template <auto Read, auto Write, auto Read16 = nullptr, auto Write16 = nullptr, class T>
PortHandler port_handler(T* device) {
  PortHandler h;
  h.read = [](void* ctx, std::uint16_t p) -> std::uint8_t { return (static_cast<T*>(ctx)->*Read)(p); };
  h.write = [](void* ctx, std::uint16_t p, std::uint8_t v) { (static_cast<T*>(ctx)->*Write)(p, v); };
  if constexpr (!std::is_null_pointer_v<decltype(Read16)>)
    h.read16 = [](void* ctx, std::uint16_t p) -> std::uint16_t {
      return (static_cast<T*>(ctx)->*Read16)(p);
    };
  if constexpr (!std::is_null_pointer_v<decltype(Write16)>)
    h.write16 = [](void* ctx, std::uint16_t p, std::uint16_t v) {
      (static_cast<T*>(ctx)->*Write16)(p, v);
    };
  h.ctx = device;
  return h;
}

class PortBus {
 public:
  void claim(std::uint32_t port, const PortHandler& h) { table_[port & 0xFFFF] = h; }
  void claim_range(std::uint32_t first, std::uint32_t count, const PortHandler& h) {
    for (std::uint32_t i = 0; i < count; ++i) claim(first + i, h);
  }
  void release(std::uint32_t port) { table_[port & 0xFFFF] = PortHandler{}; }
  bool claimed(std::uint32_t port) const {
    const PortHandler& h = table_[port & 0xFFFF];
    return h.read || h.write || h.read16 || h.write16;
  }

  std::uint8_t read8(std::uint32_t port) {
    const std::uint16_t p = static_cast<std::uint16_t>(port);
    const PortHandler& h = table_[p];
    return h.read ? h.read(h.ctx, p) : 0xFF;
  }
  void write8(std::uint32_t port, std::uint8_t v) {
    const std::uint16_t p = static_cast<std::uint16_t>(port);
    const PortHandler& h = table_[p];
    if (h.write) h.write(h.ctx, p, v);
  }
  std::uint16_t read16(std::uint32_t port) {
    const std::uint16_t p = static_cast<std::uint16_t>(port);
    const PortHandler& h = table_[p];
    if (h.read16) return h.read16(h.ctx, p);
    const std::uint8_t lo = read8(p);
    return static_cast<std::uint16_t>(lo | (read8(static_cast<std::uint16_t>(p + 1)) << 8));
  }
  void write16(std::uint32_t port, std::uint16_t v) {
    const std::uint16_t p = static_cast<std::uint16_t>(port);
    const PortHandler& h = table_[p];
    if (h.write16) return h.write16(h.ctx, p, v);
    write8(p, static_cast<std::uint8_t>(v));
    write8(static_cast<std::uint16_t>(p + 1), static_cast<std::uint8_t>(v >> 8));
  }

 private:
  std::array<PortHandler, 65536> table_{};
};

}  // namespace vpc
