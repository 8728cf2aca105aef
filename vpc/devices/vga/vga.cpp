/*
 * Attaching the VGA to a machine only records a pointer to that machine in m_.
 */
#include "vpc/devices/vga/vga.h"

#include "vpc/machine/machine.h"

namespace vpc {

void Vga::attach(Machine& m) { m_ = &m; }

}  // namespace vpc
