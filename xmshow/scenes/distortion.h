// The distortion-map backgrounds of the RGB sections.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void rgb_frame_distort();
void rgb_frame_distort_dim_fast();
void rgb_frame_morph();
void rgb_frame_distort_dim();

}  // namespace xmshow
