// What the period machine's slow operations cost in virtual time. Code between platform calls
// takes no time; these charges make loops that run "as fast as the machine allows" run at a
// period speed.
#pragma once
#include "vpc/core/clock.h"

namespace vpc {

struct Costs {
  ns_t port_io = 1 * kNsPerUs;          // one port read or write
  ns_t vga_byte = 125;                  // one byte through the VGA window (8 MB/s ISA card)
  ns_t service_call = 10 * kNsPerUs;    // any BIOS, DOS or DPMI call (a mode set: bytes cleared)
  ns_t file_byte = 500;                 // one byte read from a file
  ns_t soundkit_call = 5 * kNsPerUs;    // one sound-kit operation
};

}  // namespace vpc
