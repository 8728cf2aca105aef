// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/object_scenes.h"

#include "xmshow/show/show.h"

namespace xmshow {

void scene_envmap_object_init() {}
void scene_envmap_object_draw() {}
void scene_envmap_object_update() {}
// The wobble scene drops an upper white flash still pending from the scene before it.
void scene_wobble_object_init() { show_state.white_flash_upper = 0; }
void scene_wobble_object_draw() {}
void scene_wobble_object_update() {}
void scene_finale_object_init() {}
void scene_finale_object_draw() {}
void scene_finale_object_update() {}
void reset_object_scenes() {}

}  // namespace xmshow
