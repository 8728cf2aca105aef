// The tunnel with its beat-driven panel sets.
//
// Each draw advances the tunnel by (3, 3) and covers it with the first b panels of its set
// (b the set's beat counter), panel k in colour 127 + k. A panel seen for the first time in a
// section is shown and flashed white for two retraces, then stays black; the logo stays on top.
// Called by the show script without arguments: an init once when a section starts, a draw once
// per turn of its loop.
#pragma once
#include <cstdint>

namespace xmshow {

void scene_tunnel_panels_init_a();
void scene_tunnel_panels_init_b();
void scene_tunnel_panels_draw3();
void scene_tunnel_panels_draw6();
void scene_tunnel_panels_draw8();

// panel_first[k - 1]: 1 while panel k has not been shown in this section.
extern std::uint32_t panel_first[8];

// The state as at program start.
void reset_tunnel_panels();

}  // namespace xmshow
