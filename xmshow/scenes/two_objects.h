// The two objects over a picture, merged into one depth-sorted face list.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_two_objects_init();
void scene_two_objects_draw();
void scene_two_objects_update();

// Puts the scene's variables back as at program start (reset_scene_state calls it).
void reset_two_objects();

}  // namespace xmshow
