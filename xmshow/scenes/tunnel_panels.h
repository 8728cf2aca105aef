// The coordinate-map tunnel with its beat-driven panel sets.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_tunnel_panels_init_a();
void scene_tunnel_panels_init_b();
void scene_tunnel_panels_draw3();
void scene_tunnel_panels_draw6();
void scene_tunnel_panels_draw8();

}  // namespace xmshow
