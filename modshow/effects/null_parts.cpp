// Effect parts that are not drawn yet: each does nothing and returns, like the null part.
// A part's own file replaces its two handlers here when it is written.
#include "modshow/effects/parts.h"

namespace modshow {

void inithex() {}
void mainhex() {}
void inithexfire() {}
void mainhexfire() {}
void initvoxel() {}
void mainvoxel() {}
void initvoxelfire() {}
void mainvoxelfire() {}
void initvoxelclouds() {}
void mainvoxelclouds() {}

}  // namespace modshow
