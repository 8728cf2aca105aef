// The title picture of the 640x480 section: drawn unseen while the palette brightens, then faded in from white.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

int load_title_picture();
void spread_grey_palette();

}  // namespace xmshow
