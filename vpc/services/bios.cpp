/*
 * Binds the BIOS services to the machine they read and write.
 */
#include "vpc/services/bios.h"

#include "vpc/machine/machine.h"

namespace vpc {

void Bios::attach(Machine& m) { m_ = &m; }

}  // namespace vpc
