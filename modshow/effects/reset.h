// Each effect module's own reset to its start values; `reset_effect_state` calls them all.
#pragma once

namespace modshow {

void reset_fader();
void reset_merc();
void reset_lens();
void reset_pictures();
void reset_rotator();
void reset_gouraud();  // the renderer's state too
void reset_vecplot();
void reset_hex();
void reset_hexfire();
void reset_voxel();

}  // namespace modshow
