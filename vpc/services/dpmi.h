// DPMI services (INT 31h) of the DOS extender: descriptors, DOS memory, interrupt vectors,
// linear memory blocks.
#pragma once
#include "vpc/core/regs.h"

namespace vpc {

class Machine;

class Dpmi {
 public:
  void attach(Machine& m);
  void int31(Regs& r);

 private:
  Machine* m_ = nullptr;
};

}  // namespace vpc
