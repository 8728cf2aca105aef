#include "vpc/services/dos.h"

#include "vpc/core/machine.h"

namespace vpc {

void Dos::attach(Machine& m) { m_ = &m; }
void Dos::int21(Regs& r) {
  if (r.ah() == 0x4C) throw Terminate{r.al()};
  fault("INT 21h not yet provided");
}

}  // namespace vpc
