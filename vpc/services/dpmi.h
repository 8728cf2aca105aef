// DPMI services (INT 31h) of the DOS extender: descriptors, DOS memory, interrupt vectors,
// linear memory blocks.
//
//   0000h allocate one descriptor (CX=1) -> AX selector     0001h free descriptor BX
//   0006h get base of BX -> CX:DX                           0007h set base of BX to CX:DX
//   0008h set limit of BX to CX:DX                          0009h set access rights of BX: CL, CH
//   0100h allocate BX paragraphs of DOS memory -> AX segment, DX selector
//   0101h free the DOS memory block of selector DX
//   0204h get protected-mode vector BL -> CX:EDX            0205h set vector BL to CX:EDX
//   0400h version                                           0501h allocate BX:CX bytes -> BX:CX
//   linear address, SI:DI handle                            0502h free block SI:DI
// Errors set carry with the DPMI error code in AX (DOS memory: AX=8 and BX = the largest free
// block in paragraphs). Any other function is a fault naming it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "vpc/core/regs.h"

namespace vpc {

class Machine;
struct Descriptor;

// DPMI error codes.
enum DpmiError : std::uint16_t {
  kDpmiDescriptorUnavailable = 0x8011,
  kDpmiPhysicalUnavailable = 0x8013,
  kDpmiInvalidValue = 0x8021,
  kDpmiInvalidSelector = 0x8022,
  kDpmiInvalidHandle = 0x8023,
};

class Dpmi {
 public:
  // A block of conventional memory with the selector that reaches it (base segment*16,
  // limit size-1).
  struct DosBlock {
    std::uint16_t segment = 0;
    std::uint16_t selector = 0;
  };

  void attach(Machine& m);
  void int31(Regs& r);

  // DOS memory with a selector, shared by DPMI 0100h/0101h and INT 21h 48h/49h (which under
  // the extender hands out selectors too). On failure *largest holds the largest free block.
  std::optional<DosBlock> alloc_dos_block(std::uint32_t paragraphs, std::uint16_t* largest);
  bool free_dos_block(std::uint16_t selector);

 private:
  void alloc_descriptor(Regs& r);
  void free_descriptor(Regs& r);
  void set_limit(Regs& r);
  void set_access(Regs& r);
  void dos_alloc(Regs& r);
  void alloc_linear(Regs& r);
  static void fail(Regs& r, std::uint16_t code);
  // The descriptor the program may change through BX; faults for the fixed flat selectors.
  Descriptor* own_descriptor(Regs& r, std::uint16_t function);

  Machine* m_ = nullptr;
  std::vector<DosBlock> dos_blocks_;  // in allocation order
};

}  // namespace vpc
