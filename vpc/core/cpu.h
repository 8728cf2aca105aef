// What the program sees of the processor: the interrupt flag, the protected-mode interrupt
// vector table, and far pointers to handlers. Handlers are C++ functions registered once; a far
// pointer to one is the code selector and an offset that names its registry entry, so it can be
// stored, compared and chained like a real one.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace vpc {

struct FarPtr {
  std::uint32_t off = 0;
  std::uint16_t sel = 0;
  bool operator==(const FarPtr&) const = default;
};

class Cpu {
 public:
  using Plain = void (*)();
  using WithCtx = void (*)(void* ctx);

  bool interrupts_enabled() const { return iflag_; }
  void set_interrupts(bool on) { iflag_ = on; }

  FarPtr vector(std::uint8_t n) const { return vectors_[n]; }
  void set_vector(std::uint8_t n, FarPtr p) { vectors_[n] = p; }

  // Registers a handler (the same function gives the same pointer).
  FarPtr handler(Plain fn);
  FarPtr handler(WithCtx fn, void* ctx);
  bool is_handler(FarPtr p) const;
  // Calls the handler a far pointer names, as a far call (chaining). Fault for any other value.
  void call(FarPtr p) const;

 private:
  struct Entry {
    Plain plain = nullptr;
    WithCtx with_ctx = nullptr;
    void* ctx = nullptr;
  };
  static constexpr std::uint32_t kFirstOffset = 0x1000;
  static constexpr std::uint32_t kStride = 0x10;
  bool iflag_ = true;
  std::array<FarPtr, 256> vectors_{};
  std::vector<Entry> entries_;
};

}  // namespace vpc
