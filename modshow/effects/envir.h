// The environment-mapped object renderer of the object part: the current object's vertices and
// normals turned by three angles, scaled per axis and placed on the screen without perspective;
// faces sorted by depth into 256 buckets and drawn far to near with the triangle filler, each
// vertex's texture coordinates taken from its turned normal; the frame composed over a
// background picture off-screen and copied to the screen when the vertical retrace starts.
#pragma once
#include <array>
#include <cstdint>

#include "modshow/effects/models.h"
#include "modshow/effects/trian.h"

namespace modshow {

constexpr int kMaxVertices = 2800;
constexpr int kMaxFaces = 4050;

// The current object, copied from a model record when the object changes.
extern std::array<std::int16_t, kMaxVertices> objx, objy, objz, objnx, objny, objnz;
extern std::array<face4, kMaxFaces> objfaces;
extern std::int32_t vcount, fcount;

// The transform: angles (0..255, 256 steps a turn), scales of the vertices (128: a model unit
// is 1/64 pixel) and of the normals, and the screen position of the object's origin.
extern std::int32_t KA, KB, KG;
extern std::int32_t sx, sy, sz;
extern std::int16_t tx, ty;
constexpr std::int32_t nsx = 5120, nsy = 5120, nsz = 5120;

// 255 x cos and 255 x sin over 256 steps a turn.
extern const std::array<std::int32_t, 256>& costab;
extern const std::array<std::int32_t, 256>& sintab;

// The turned vertices (screen column, row and depth, larger is nearer) and normals.
extern std::array<std::int16_t, kMaxVertices> viewx, viewy, viewz, viewnx, viewny, viewnz;

// The depth sort: row 0 holds the 256 bucket counts, row j (1..255) at column key the j-th face
// entered under that key.
constexpr int kBuckets = 256;
constexpr int kBucketDepth = 255;
extern std::array<std::uint32_t, 65536> bucket;

// Byte offsets of rows -400..599 for the dots (entry i for row i - 400): row 200, which is
// never shown, for every row off the screen.
extern const std::array<std::int32_t, 1000>& dotrows;
constexpr std::uint8_t kDotColour = 40;

// The off-screen frame: 65 hidden rows, the 200 shown, 65 hidden; VIDEOSTART is its row 65.
extern std::array<std::uint8_t, kFrameWidth * kFrameRows> objframe;
std::uint8_t* objframe_screen();

// The current scene's palette and background picture.
extern const std::uint8_t* curpal;
extern const std::uint8_t* curback;

// The frame's routines, in this order: changeview; then showpoints (mode 0) or changenormals,
// sort and showfaces (1), showfacesculled (2) or showfacesratio (3).
void changeview();
void changenormals();
void sort();
void showpoints();
void showfaces();
void showfacesculled();
void showfacesratio();
// The background and the object drawn into the frame, not yet shown: what showpoints (mode 0)
// and the three face routines (modes 1-3) draw before they call showframe.
void drawpoints();
void drawfaces(int mode);
// Writes `curpal` to the DAC, all 256 entries.
void putpalette();

// Waits for the start of the vertical retrace and copies the frame's 64000 shown bytes to the
// screen.
void showframe();

// Back to the state at program start.
void reset_envir();

}  // namespace modshow
