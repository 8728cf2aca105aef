// Ctrl-C, SIGTERM and SIGHUP (the terminal closed): noted by a handler and acted on at the next host slice, so that the run
// ends through the normal path (WAV header patched, log closed); the program then ends by the
// same signal, so its parent sees the usual status for it.
#pragma once

namespace vpc::host {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, and ignores SIGPIPE. The program does
// so before it opens its first output, so that a stop at any instant ends the run through the
// normal path.
void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();
// Ends the process by the noted signal with its default action (when there is one).
void end_by_stop_signal();

}  // namespace vpc::host
