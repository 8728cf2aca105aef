// The polygon renderer: the shared working arrays and the two records that pass between the
// pipeline's stages. A frame goes: load a mesh into the model arrays, rotate it (transform.h),
// project the rotated points (transform.h), build the sorted visible-face list (face_list.h),
// paint it as textured triangles (rasteriser.h) into the render buffer (render_buffer.h), and
// present the buffer's window on the screen. mesh_arrays.h holds the small array helpers the
// scenes use between those steps.
#pragma once
#include <cstdint>
#include <span>

namespace xmshow {

// Views of 16-bit coordinate arrays as the routines take them.
using values = std::span<std::int16_t>;
using const_values = std::span<const std::int16_t>;

// Largest vertex count of a mesh; every transform array has this many entries.
inline constexpr int kMaxVertices = 3048;

// The transform arrays, indexed by vertex number; zero at start, kept between calls.
extern std::int16_t model_x[kMaxVertices];     // position in object space
extern std::int16_t model_y[kMaxVertices];
extern std::int16_t model_z[kMaxVertices];
extern std::int16_t model_nx[kMaxVertices];    // normal in object space
extern std::int16_t model_ny[kMaxVertices];
extern std::int16_t model_nz[kMaxVertices];
extern std::int16_t rotated_x[kMaxVertices];   // rotated and scaled; z grows toward the viewer
extern std::int16_t rotated_y[kMaxVertices];
extern std::int16_t rotated_z[kMaxVertices];
extern std::int16_t envmap_u[kMaxVertices];    // 128 + rotated normal x
extern std::int16_t envmap_v[kMaxVertices];    // 128 + rotated normal y
extern std::int16_t screen_x[kMaxVertices];    // projected column
extern std::int16_t screen_y[kMaxVertices];    // projected row

// One triangle of a mesh: three vertex indices and the texture slot (0-7) it is painted with.
struct face_record {
  std::uint16_t first;
  std::uint16_t second;
  std::uint16_t third;
  std::uint16_t slot;
};
static_assert(sizeof(face_record) == 8);

// One entry of a visible-face list: the face's index in its mesh and its depth key, the sum of
// its three rotated z values taken in 16 bits (larger is nearer).
struct visible_face {
  std::uint16_t face;
  std::int16_t key;
};
static_assert(sizeof(visible_face) == 4);

}  // namespace xmshow

namespace xmshow {

// Ends the run with a protection-fault style message when a caller breaks a routine's limits
// (a count beyond the arrays passed, an index past a table). The routines never read or write
// outside their arrays.
[[noreturn]] void render_fault(const char* routine, const char* what);

inline void require(bool ok, const char* routine, const char* what) {
  if (!ok) render_fault(routine, what);
}

}  // namespace xmshow
