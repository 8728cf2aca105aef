#include "vpc/services/bios.h"

#include "vpc/core/machine.h"

namespace vpc {

void Bios::attach(Machine& m) { m_ = &m; }

}  // namespace vpc
