/*
 * Builds a message such as "INT 21h function 3Ch", with the function zero-padded to `digits` hex
 * digits and any description added in parentheses, and raises it through fault.
 */
#include "vpc/services/unsupported.h"

#include <cstdio>
#include <string>

#include "vpc/core/fault.h"

namespace vpc {

void unsupported(std::uint8_t vector, std::uint16_t function, int digits, std::string_view what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "INT %02Xh function %0*Xh", vector, digits, function);
  std::string msg = buf;
  if (!what.empty()) msg += " (" + std::string(what) + ")";
  fault(msg + " is not provided by this machine");
}

}  // namespace vpc
