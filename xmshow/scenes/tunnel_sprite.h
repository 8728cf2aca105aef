// The tunnel with a spinning sprite card flying to the corners.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_tunnel_sprite_init();
void scene_tunnel_sprite_draw();
void scene_tunnel_sprite_update();

}  // namespace xmshow
