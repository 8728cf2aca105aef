#include "vpc/devices/pit.h"

#include "vpc/core/machine.h"

namespace vpc {

void Pit::attach(Machine& m) { m_ = &m; }

}  // namespace vpc
