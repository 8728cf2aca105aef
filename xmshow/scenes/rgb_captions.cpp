// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/rgb_captions.h"

namespace xmshow {

void draw_logo_overlay() {}
void draw_caption_1() {}
void draw_caption_2() {}
void draw_caption_3() {}
void draw_caption_4() {}
void draw_caption_5() {}
void draw_caption_6() {}
void draw_caption_7() {}

}  // namespace xmshow
