// The visible-face list: the faces that lie inside the target and face the viewer, with their
// depth keys, sorted so that painting the list in order paints the farthest face first and the
// nearest last (the painter's order; there is no depth buffer).
//
// Two families with their own state: the render-buffer family (bounds 420 x 300) and the
// texture-target family (bounds 256 x 256, for drawing into a texture). A build and its draw go
// in pairs: the draw paints the count that the last build of its family left.
#pragma once
#include <cstdint>
#include <span>

#include "xmshow/render/render.h"

namespace xmshow {

inline constexpr int kMaxFaces = 6048;         // faces of a mesh, entries of sort_buffer
inline constexpr int kFaceListEntries = 6000;  // entries of face_list_buffer
inline constexpr int kMaxTexVertices = 1048;   // vertices and list entries of the texture family

// Render-buffer family.
extern visible_face sort_buffer[kMaxFaces];
extern std::uint16_t visible_face_count;
extern std::uint16_t clip_flags[kMaxVertices];
// Texture-target family.
extern visible_face sort_buffer_tex[kMaxTexVertices];
extern std::uint16_t visible_face_count_tex;

// The output list that most scenes pass to a build and then to the draw.
extern visible_face face_list_buffer[kFaceListEntries];

using face_span = std::span<const face_record>;

// Every build takes: the vertices' z, the mesh's faces, the output list, the projected columns
// and rows, the face count and the vertex count.
//   build_face_list            bounds test, back-face test
//   build_face_list_nocull     bounds test only
//   build_face_list_reversed   bounds test, back-face test
//   build_face_list_unclipped  back-face test only
//   build_face_list_all        neither
//   build_face_list_tex        texture bounds (0-255), back-face test; texture family
void build_face_list(const_values z, face_span faces, std::span<visible_face> out, const_values sx,
                     const_values sy, std::int32_t nfaces, std::int32_t nverts);
void build_face_list_nocull(const_values z, face_span faces, std::span<visible_face> out,
                            const_values sx, const_values sy, std::int32_t nfaces, std::int32_t nverts);
void build_face_list_reversed(const_values z, face_span faces, std::span<visible_face> out,
                              const_values sx, const_values sy, std::int32_t nfaces,
                              std::int32_t nverts);
void build_face_list_unclipped(const_values z, face_span faces, std::span<visible_face> out,
                               const_values sx, const_values sy, std::int32_t nfaces,
                               std::int32_t nverts);
void build_face_list_all(const_values z, face_span faces, std::span<visible_face> out,
                         const_values sx, const_values sy, std::int32_t nfaces, std::int32_t nverts);
void build_face_list_tex(const_values z, face_span faces, std::span<visible_face> out,
                         const_values sx, const_values sy, std::int32_t nfaces, std::int32_t nverts);

// Hoare quicksort of entries lo..hi by key, larger keys first; equal keys end where this
// procedure leaves them.
void sort_faces_by_depth(visible_face* entries, int lo, int hi);

}  // namespace xmshow
