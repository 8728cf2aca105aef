// The object above the rippling water that reflects it.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void scene_water_init();
void scene_water_draw();
void scene_water_update();

}  // namespace xmshow
