// The window host (SDL2): the audio device is the real clock. Each host slice queues its audio
// and sleeps while more than about 60 ms is queued, so virtual time runs at the speed of the
// sound card (without a sound device, at the wall clock's, and the sound is dropped); the frame
// shown is the newest one whose virtual time is not later than the sound being heard
// (pacing.h, frame_queue.h), inside its overscan border and at 4:3 (window_raster.h), in a
// window that fits the screen with its frame; keys go to the BIOS buffer; closing the window,
// or another client destroying it, ends the run with status 0, and a lost display or an X
// protocol error with kUsageStatus and a line that says so. It writes the same outputs as the
// headless host (host.h: PNG, WAV, log).
#pragma once
#include <memory>
#include <string>

#include "vpc/host/host.h"

namespace vpc::host {

// Opens the window, titled with the program's name (and "(no sound)" without a sound device),
// and the audio device. Without a display returns nullptr and says why in `why` ("no display:
// ..."), and likewise on a display that cannot show the window ("the window cannot be opened
// on the display :1: ..."); without a sound device returns the window and says why there is
// no sound in `why` ("no audio device: ..."), else leaves `why` empty. When the scale asked
// for does not fit the screen (with the window's frame, where SDL knows it by then), the
// window takes the largest that does and `fit_note` says so, else it is empty.
std::unique_ptr<Host> open_window_host(const HostOptions& opts, const char* name, std::string& why,
                                       std::string& fit_note);

}  // namespace vpc::host
