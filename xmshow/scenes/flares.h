// The additive overlays on the RGB planes: the flares and the RGB picture.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void draw_flares_2();
void draw_flares_4();
void draw_flares_6();
void draw_flares_8();
void add_rgb_picture();

}  // namespace xmshow
