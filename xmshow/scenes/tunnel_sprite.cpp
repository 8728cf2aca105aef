// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/tunnel_sprite.h"

namespace xmshow {

void scene_tunnel_sprite_init() {}
void scene_tunnel_sprite_draw() {}
void scene_tunnel_sprite_update() {}

}  // namespace xmshow
