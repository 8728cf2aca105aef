// The 8237 DMA controller for 8-bit channels 0-3: address, count and page registers per
// channel, single mask (0Ah), mode (0Bh), byte-pointer flip-flop (0Ch), master clear (0Dh),
// clear masks (0Eh), write all masks (0Fh) and the status register (08h).
//
// A device moves bytes with read()/write() as it renders its output up to now. Before the
// program reads a channel's address or count, the channel's sync hook lets the device catch up,
// so the count read back is the one of this instant. The hook runs again after a mask change,
// so that a device waiting on a masked channel sees it unmasked.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "vpc/devices/device.h"

namespace vpc {

class Dma : public Device {
 public:
  void attach(Board& b) override;

  struct Result {
    std::size_t bytes = 0;        // bytes moved
    bool terminal_count = false;  // the count ran out during this call (reloaded if auto-init)
  };
  // Memory -> device (a sound card playing): up to n bytes into dst. Stops at terminal count
  // unless the channel auto-initialises; moves nothing while the channel is masked.
  Result read(int ch, std::uint8_t* dst, std::size_t n);
  // Device -> memory.
  Result write(int ch, const std::uint8_t* src, std::size_t n);

  bool masked(int ch) const { return mask_ & (1 << ch); }
  bool auto_init(int ch) const { return c_[ch].mode & 0x10; }
  std::uint8_t mode(int ch) const { return c_[ch].mode; }
  // Current linear address and bytes left before terminal count (count register + 1).
  std::uint32_t address(int ch) const;
  std::uint32_t remaining(int ch) const { return static_cast<std::uint32_t>(c_[ch].count) + 1; }

  void set_sync_hook(int ch, void (*fn)(void* ctx), void* ctx) {
    hooks_[ch] = Hook{fn, ctx};
  }

 private:
  struct Channel {
    std::uint16_t base_addr = 0, base_count = 0;
    std::uint16_t addr = 0;
    std::int32_t count = 0xFFFF;  // -1 after terminal count
    std::uint8_t page = 0;
    std::uint8_t mode = 0;
  };
  struct Hook {
    void (*fn)(void*) = nullptr;
    void* ctx = nullptr;
  };
  std::uint8_t port_read(std::uint16_t port);
  void port_write(std::uint16_t port, std::uint8_t v);
  template <class Copy>
  Result transfer(int ch, std::size_t n, Copy copy);
  void sync(int ch) {
    if (hooks_[ch].fn) hooks_[ch].fn(hooks_[ch].ctx);
  }

  Memory* mem_ = nullptr;
  std::array<Channel, 4> c_{};
  std::array<Hook, 4> hooks_{};
  std::uint8_t mask_ = 0x0F;
  std::uint8_t status_ = 0;
  bool flipflop_ = false;
};

}  // namespace vpc
