// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/rgb_object.h"

namespace xmshow {

void object_rgb_frame() {}

}  // namespace xmshow
