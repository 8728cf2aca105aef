// The window host (SDL2): the audio device is the real clock. Each host slice queues its audio
// and sleeps while more than about 60 ms is queued, so virtual time runs at the speed of the
// sound card; the newest completed frame is shown at 4:3; keys go to the BIOS buffer; closing
// the window ends the run with status 0. Everything the headless host writes (PNG, WAV, log)
// is written here too.
#pragma once
#include <memory>
#include <string>

#include "vpc/host/headless.h"

namespace vpc::host {

// Opens the window and the audio device. On failure returns nullptr and says why in `why`
// ("no display: ...", "no audio device: ...").
std::unique_ptr<HeadlessHost> open_window_host(const HostOptions& opts, const char* title,
                                               std::string& why);

}  // namespace vpc::host
