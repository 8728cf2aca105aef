#include "vpc/services/bios.h"

#include "vpc/core/machine.h"

namespace vpc {

void Bios::attach(Machine& m) { m_ = &m; }
void Bios::int10(Regs&) { fault("INT 10h not yet provided"); }

}  // namespace vpc
