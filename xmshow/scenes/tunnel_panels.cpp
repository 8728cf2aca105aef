// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/tunnel_panels.h"

namespace xmshow {

void scene_tunnel_panels_init_a() {}
void scene_tunnel_panels_init_b() {}
void scene_tunnel_panels_draw3() {}
void scene_tunnel_panels_draw6() {}
void scene_tunnel_panels_draw8() {}

}  // namespace xmshow
