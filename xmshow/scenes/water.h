// The object above the rippling water that reflects it.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_water_init();
void scene_water_draw();
void scene_water_update();

// Puts the scene's variables back as at program start (reset_scene_state calls it).
void reset_water();

}  // namespace xmshow
