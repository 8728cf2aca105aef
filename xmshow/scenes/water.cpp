// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/water.h"

namespace xmshow {

void scene_water_init() {}
void scene_water_draw() {}
void scene_water_update() {}
void reset_water() {}

}  // namespace xmshow
