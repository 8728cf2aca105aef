// The two opening picture effects in the 320x200 mode, paced by the display: the reveal and the dissolve.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void intro_reveal();
void dissolve_in();

}  // namespace xmshow
