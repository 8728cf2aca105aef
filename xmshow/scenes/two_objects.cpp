// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/two_objects.h"

namespace xmshow {

void scene_two_objects_init() {}
void scene_two_objects_draw() {}
void scene_two_objects_update() {}
void reset_two_objects() {}

}  // namespace xmshow
