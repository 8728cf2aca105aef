// The voxel world of parts 5, 6 and 7: a 256 x 256 height map made by midpoint subdivision
// (both coordinates wrap), its light table from "LIGHTVOX.DAT", the projection tables, the
// camera that the script steers, and the renderer that casts 64 depth rows of samples into a
// 320 x 200 frame at the normal `scrbuffptrp`, drawing only the top pixel of each span column.
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

constexpr int kLandSize = 256;
constexpr std::uint32_t kLandBytes = kLandSize * kLandSize * 2;
constexpr std::uint32_t kLightvoxBytes = 65536;
constexpr int kDepths = 64;
constexpr int kLateral = 64;                                   // i = -64..64 in `div352`
constexpr std::uint32_t kDiv352Bytes = (2 * kLateral + 1) * kDepths * 2;
constexpr int kDiv32Low = -256, kDiv32High = 511;              // z range of `div32`
constexpr std::uint32_t kDiv32Bytes = (kDiv32High - kDiv32Low + 1) * kDepths;
constexpr int kFrameW = 320, kFrameH = 200;
constexpr std::uint32_t kFrameBytes = kFrameW * kFrameH;
constexpr std::uint16_t kMinHeight = 1, kMaxHeight = 2043;

extern std::uint32_t landscapeptr;
extern std::uint32_t landscapeseg;
extern std::uint32_t lighttabptr;
extern std::uint32_t div352ptr;
extern std::uint32_t div32ptr;
extern const std::array<std::int16_t, 256> voxsin;
extern const std::array<std::int16_t, 256> voxcos;

// The camera and the renderer's carried state, kept across the three voxel parts.
struct voxcamera {
  std::uint16_t xp = 0, yp = 0;  // only the low bytes count: the camera's map cell
  std::int32_t dir = 0;          // heading, an index 0..255 into voxsin / voxcos
  std::uint32_t zobs = 511;      // eye height in eighths of a landscape height
  std::int32_t pair = 1;         // negated each framestep; the camera moves when it turns negative
  std::int16_t oz = 0;           // the last sample's height
  std::array<std::int16_t, 127> nearrow{};  // the previous depth row's heights, i = -63..63
};
extern voxcamera cam;
extern std::array<std::uint8_t, kFrameW> ybuf;
extern std::int32_t spanw;

// Table builders and the landscape generator.
void makediv352();
void makediv32();
void makelandscape();
void subdivide(int x1, int y1, int x2, int y2);
std::uint16_t landoffset(std::int32_t sum, std::int32_t count, std::int32_t size);
void loadlightvox();

// Table and map readers.
std::int16_t div352(int i, int d);
std::int8_t div32(int z, int d);
std::uint16_t landheight(int x, int y);

// One frame of the landscape into the frame at `scrbuffptrp`.
void voxel();
// Copies the frame to the screen filling each column downward, and clears the frame.
void voxelblit();
// The frame loop of the voxel parts: clears the first `clear` bytes of the frame, then, while
// `partnum` is `part`, shows the frame with `show`, draws the next frame's landscape tops,
// moves the camera by the frame's framesteps and steps the palette fade in the retrace.
void voxelflight(int part, std::uint32_t clear, void (*show)());
// One framestep of the camera, steered by `sd_regs` 1..4.
void camerastep();
// Camera steps for the frame time just read: once, and once more per further framestep.
void camerasteps();

// Parts 6 and 7 keep the frame from one frame to the next: each frame it is filled downward in
// place, then blurred by a four-tap filter that also darkens it by one step. The filter, in
// place and in increasing order over positions p0 .. p0 + n - 1 of the frame: the byte at
// p + k becomes the sum of the quarters of the bytes at p + k, p, p + 1 and p + 2, less 1
// (0 stays 0). k = -319 lifts the picture a row per frame (fire), k = +321 smears it downward
// through the whole frame in one pass (smoke); the latter reaches 321 bytes past the frame,
// which the work buffer holds.
void burnpass(std::uint32_t p0, std::uint32_t n, std::int32_t k);
// Fills each column of the frame downward from its drawn pixels, in place.
void filldown();
// The column fill from a 320 x 200 frame `src` into `dst` (which may be `src`): each pixel is
// the last non-zero pixel at or above it in its column, 0 above the first.
void fillcolumns(const std::uint8_t* src, std::uint8_t* dst);

}  // namespace modshow
