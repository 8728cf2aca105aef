// Ctrl-C, SIGTERM and SIGHUP (the terminal closed): noted by a handler and acted on at the next host slice, so that the run
// ends through the normal path (WAV header patched, log closed); the program then ends by the
// same signal, so its parent sees the usual status for it. A write to a stream that has stopped
// taking bytes sees the stop too (stream_wait.h), so that a stalled reader cannot hold the run.
#pragma once

namespace vpc::host {

// Ignores SIGXFSZ, so that a write past the file size limit fails (EFBIG) like any other. The
// program does so first of all, before it writes a byte.
void ignore_file_size_signal();
// Installs the handlers for SIGINT, SIGTERM and SIGHUP, and ignores SIGPIPE. The program does so
// before it opens its first output, so that a stop at any instant ends the run through the
// normal path.
void catch_stop_signals();
// The signal that asked the run to stop, or 0: the first one, unless it came after
// settle_stop().
int stop_signal();
// True once any stop signal has come, before or after settle_stop(): the writes still to be
// made stop waiting for a stalled reader.
bool stop_asked();
// Fixes the run's ending at the moment its exit line is composed: returns stop_signal(), and a
// stop signal that comes later no longer counts (the program then ends with the status its log
// gives, not by that signal).
int settle_stop();
// Makes a stop signal that came after settle_stop() the run's end after all (a stream it cut
// took the exit line with it, so no line gives the run's status): returns stop_signal().
int count_late_stop();
// Ends the process by the noted signal with its default action (when there is one).
void end_by_stop_signal();

}  // namespace vpc::host
