// DOS services (INT 21h): files resolved inside the data directory only, console output,
// conventional-memory allocation, terminate; the environment block behind the PSP.
#pragma once
#include "vpc/core/regs.h"

namespace vpc {

class Machine;

class Dos {
 public:
  void attach(Machine& m);
  void int21(Regs& r);

 private:
  Machine* m_ = nullptr;
};

}  // namespace vpc
