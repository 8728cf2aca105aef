// The object part's six models, each built at exactly its stored vertex and face counts and
// fitted to its stored extents, and the rest of the part's stored data.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/models/mesh.h"

namespace models {

Stored finned_body();  // object 0: 1515 vertices, 2212 faces
Stored geosphere();    // object 1: 1002, 2000
Stored crystals();     // object 2: 1646, 1668
Stored washer();       // object 3: 240, 384
Stored flat_tube();    // object 4: 304, 576
Stored hand();         // object 5: 2735, 4042

// The two scene palettes (768 bytes each) and their shared background picture (320 x 200).
std::vector<uint8_t> scene_palette(int scene);
std::vector<uint8_t> scene_background();

// The dot cloud's 300 points, each within 0.7 of radius 3520.
struct Points {
    std::vector<int> x, y, z;
};
Points sphere_points();

}  // namespace models
