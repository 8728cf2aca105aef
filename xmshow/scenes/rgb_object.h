// The flat-shaded ring object drawn into the RGB planes.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void object_rgb_frame();

}  // namespace xmshow
