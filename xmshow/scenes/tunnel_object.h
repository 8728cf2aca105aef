// The tunnel with a wobbling object laid over it and beat-driven columns.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_tunnel_object_init();
void scene_tunnel_object_draw();
void scene_tunnel_object_update();

}  // namespace xmshow
