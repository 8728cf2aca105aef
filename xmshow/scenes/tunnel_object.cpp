// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/tunnel_object.h"

namespace xmshow {

void scene_tunnel_object_init() {}
void scene_tunnel_object_draw() {}
void scene_tunnel_object_update() {}

}  // namespace xmshow
