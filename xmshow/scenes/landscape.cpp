// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/landscape.h"

namespace xmshow {

void scene_landscape_init() {}
void scene_landscape_draw() {}
void scene_landscape_update() {}
void reset_landscape() {}

}  // namespace xmshow
