#include "vpc/services/dpmi.h"

#include "vpc/core/machine.h"

namespace vpc {

void Dpmi::attach(Machine& m) { m_ = &m; }
void Dpmi::int31(Regs&) { fault("INT 31h not yet provided"); }

}  // namespace vpc
