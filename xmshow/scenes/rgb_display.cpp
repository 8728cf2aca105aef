// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/rgb_display.h"

namespace xmshow {

void init_rgb_display() {}
void present_rgb() {}
void present_rgb_front() {}

}  // namespace xmshow
