/*
 * Turns a routine's broken limit into a run-ending fault naming the routine.
 */
#include "xmshow/render/render.h"

#include <string>

#include "vpc/pc.h"

namespace xmshow {

void render_fault(const char* routine, const char* what) {
  vpc::fault(std::string(routine) + ": " + what);
}

}  // namespace xmshow
