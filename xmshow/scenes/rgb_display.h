// The RGB scan-line display: three intensity planes shown as red, green and blue scan lines on a 320x400 unchained mode with two pages.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void init_rgb_display();
void present_rgb();
void present_rgb_front();

}  // namespace xmshow
