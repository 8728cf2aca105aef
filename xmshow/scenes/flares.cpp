// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/flares.h"

namespace xmshow {

void draw_flares_2() {}
void draw_flares_4() {}
void draw_flares_6() {}
void draw_flares_8() {}
void add_rgb_picture() {}

}  // namespace xmshow
