// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/distortion.h"

namespace xmshow {

void rgb_frame_distort() {}
void rgb_frame_distort_dim_fast() {}
void rgb_frame_morph() {}
void rgb_frame_distort_dim() {}

}  // namespace xmshow
