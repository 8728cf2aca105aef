// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/picture_display.h"

namespace xmshow {

void show_picture_rgb() {}
void show_picture_fade_in() {}

}  // namespace xmshow
