// The two-light bump map of picture slot 0.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void init_bump();
void bump_frame();
void bump_frame_jump();

}  // namespace xmshow
