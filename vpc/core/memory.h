// The machine's memory: one linear address space with 640 KB of conventional memory (interrupt
// table, BIOS data area, the DOS arena), the VGA window at A0000h (reached only through the
// VGA's accessors, never as plain memory), and an extended-memory pool above 1 MB for DPMI
// 0501h. Selectors map to a base and a limit. Every access is bounds-checked; an access outside
// RAM or outside a segment is a Fault.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vpc {

struct MemoryConfig {
  std::uint32_t conventional_bytes = 640 * 1024;  // top of conventional memory
  std::uint32_t dos_arena_start = 0x20000;         // first paragraph DOS hands out (linear)
  std::uint32_t extended_bytes = 16 * 1024 * 1024; // DPMI 0501h pool above 1 MB
};

struct ExtBlock {
  std::uint32_t linear;
  std::uint32_t handle;
};

struct Descriptor {
  bool in_use = false;
  std::uint32_t base = 0;
  std::uint32_t limit = 0;  // byte granular, inclusive
  std::uint8_t access = 0x92;
  std::uint8_t extended = 0x40;
};

class Memory {
 public:
  static constexpr std::uint32_t kVgaWindow = 0xA0000;
  static constexpr std::uint32_t kVgaWindowEnd = 0xC0000;
  static constexpr std::uint32_t kExtendedBase = 0x100000;
  static constexpr std::uint32_t kBiosData = 0x400;
  static constexpr std::uint32_t kTickCount = 0x46C;  // dword, BIOS timer ticks
  static constexpr std::uint32_t kLptTable = 0x408;   // 3 words, printer port bases

  // Flat selectors of the program (base 0, limit 4 GB), as the extender sets them up.
  static constexpr std::uint16_t kCodeSelector = 0x000F;
  static constexpr std::uint16_t kDataSelector = 0x0017;

  explicit Memory(const MemoryConfig& cfg = {});
  const MemoryConfig& config() const { return cfg_; }

  // True when [linear, linear+len) lies wholly in RAM (conventional or extended).
  bool is_ram(std::uint32_t linear, std::uint32_t len) const;
  // Bounds-checked view of RAM; Fault outside RAM (including the VGA window).
  std::span<std::uint8_t> span(std::uint32_t linear, std::uint32_t len);
  // Bounds-checked view through a selector: offset and length are checked against the limit.
  std::span<std::uint8_t> span(std::uint16_t selector, std::uint32_t offset, std::uint32_t len);
  std::uint32_t linear(std::uint16_t selector, std::uint32_t offset, std::uint32_t len) const;

  std::uint8_t read8(std::uint32_t linear);
  std::uint16_t read16(std::uint32_t linear);
  std::uint32_t read32(std::uint32_t linear);
  void write8(std::uint32_t linear, std::uint8_t v);
  void write16(std::uint32_t linear, std::uint16_t v);
  void write32(std::uint32_t linear, std::uint32_t v);

  // DOS memory arena (INT 21h 48h/49h, DPMI 0100h/0101h): paragraph blocks in conventional
  // memory between dos_arena_start and conventional_bytes, first fit, zero-filled.
  // On failure returns nullopt and stores the largest free block in *largest (paragraphs).
  std::optional<std::uint16_t> dos_alloc(std::uint32_t paragraphs, std::uint16_t* largest = nullptr);
  bool dos_free(std::uint16_t segment);

  // Extended pool (DPMI 0501h/0502h): zero-filled, 16-byte aligned blocks; handles start at 1.
  std::optional<ExtBlock> ext_alloc(std::uint32_t bytes);
  bool ext_free(std::uint32_t handle);

  // Local descriptor table (DPMI 0000h/0001h/0006h-0009h).
  std::optional<std::uint16_t> alloc_selector();
  bool free_selector(std::uint16_t sel);
  Descriptor* descriptor(std::uint16_t sel);  // nullptr when not allocated
  const Descriptor* descriptor(std::uint16_t sel) const;

 private:
  struct DosBlock {
    std::uint32_t first_para;
    std::uint32_t paras;
  };
  struct Ext {
    std::uint32_t handle;
    std::uint32_t linear;
    std::uint32_t bytes;
  };

  MemoryConfig cfg_;
  std::vector<std::uint8_t> conv_;  // 0 .. conventional_bytes
  std::vector<std::uint8_t> ext_;   // kExtendedBase .. + extended_bytes
  std::vector<DosBlock> dos_blocks_;  // sorted by first_para
  std::vector<Ext> ext_blocks_;       // sorted by linear
  std::uint32_t next_handle_ = 1;
  std::vector<Descriptor> ldt_;
};

}  // namespace vpc
