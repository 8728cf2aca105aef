// The object scenes: the environment-mapped object, the wobbling object and the finale object, each over a picture.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_envmap_object_init();
void scene_envmap_object_draw();
void scene_envmap_object_update();
void scene_wobble_object_init();
void scene_wobble_object_draw();
void scene_wobble_object_update();
void scene_finale_object_init();
void scene_finale_object_draw();
void scene_finale_object_update();

// Puts the scene's variables back as at program start (reset_scene_state calls it).
void reset_object_scenes();

}  // namespace xmshow
