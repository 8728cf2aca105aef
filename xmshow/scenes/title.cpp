// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/title.h"

namespace xmshow {

int load_title_picture() { return 0; }
void spread_grey_palette() {}

}  // namespace xmshow
