// Not drawn yet: the routines keep their place in the show script.
#include "xmshow/scenes/intro.h"

namespace xmshow {

void intro_reveal() {}
void dissolve_in() {}

}  // namespace xmshow
