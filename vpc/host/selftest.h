// A small program that exercises the machine end to end: mode 13h, a picture written through
// the VGA window, a colour ramp in the DAC cycled once per retrace, then back to text mode.
#pragma once

namespace vpc::host {

// Runs on the current machine; returns exit status 0.
int selftest();

}  // namespace vpc::host
