// The height-field landscape with its glow.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_landscape_init();
void scene_landscape_draw();
void scene_landscape_update();

// Puts the scene's variables back as at program start (reset_scene_state calls it).
void reset_landscape();

}  // namespace xmshow
