// Still pictures of picture slot 0: through the RGB display, and faded in on the 320x200 screen.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void show_picture_rgb();
void show_picture_fade_in();

}  // namespace xmshow
