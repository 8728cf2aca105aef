#include "vpc/devices/rtc.h"

#include "vpc/core/machine.h"

namespace vpc {

void Rtc::attach(Machine& m) { m_ = &m; }

}  // namespace vpc
