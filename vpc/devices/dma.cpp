#include "vpc/devices/dma.h"

#include "vpc/core/machine.h"

namespace vpc {

void Dma::attach(Machine& m) { m_ = &m; }

}  // namespace vpc
