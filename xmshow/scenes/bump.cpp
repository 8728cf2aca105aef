// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/bump.h"

namespace xmshow {

void init_bump() {}
void bump_frame() {}
void bump_frame_jump() {}

}  // namespace xmshow
