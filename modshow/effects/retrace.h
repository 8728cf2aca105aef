// Waits on the VGA's vertical retrace (input status register 3DAh, bit 3). The polls let the
// machine skip ahead to the next change of the bit, so a wait costs the time it stands for.
#pragma once

namespace modshow {

// Returns once bit 3 is set: at once when the retrace is already in progress.
void wait_retrace_start();
// Returns once bit 3 is clear: at once when no retrace is in progress.
void wait_retrace_end();

}  // namespace modshow
