// A small builder for the scenes' meshes, which the program makes once, the first time a scene
// asks for them: vertices with normals of a chosen length, faces wound so that the renderer's
// back-face test keeps the side their normals point to, and grid surfaces from a rule.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "xmshow/render/render.h"

namespace xmshow {

// A mesh as the transform routines take it: six parallel 16-bit arrays and the faces.
struct mesh {
  std::vector<std::int16_t> x, y, z, nx, ny, nz;
  std::vector<face_record> faces;
  std::int32_t vertices() const { return static_cast<std::int32_t>(x.size()); }
  std::int32_t face_count() const { return static_cast<std::int32_t>(faces.size()); }
};

// Copies the mesh's six arrays into the transform routine's model arrays (all its vertices).
void load_mesh(const mesh& m);

struct vec3 {
  double x = 0, y = 0, z = 0;
};

// A surface point and its outward direction (any length; the builder normalises it).
struct surface_point {
  vec3 p;
  vec3 n;
};

class mesh_builder {
 public:
  // Normals are stored with this length; every face gets this texture slot.
  mesh_builder(double normal_length, std::uint16_t slot);

  // A vertex at p (rounded to whole units) with the outward direction n; returns its index.
  std::uint16_t vertex(vec3 p, vec3 n);
  std::uint16_t vertex(const surface_point& s) { return vertex(s.p, s.n); }
  // A face whose front is the side its vertices' normals point to: the renderer keeps a face
  // whose (b - a) x (c - a) points into the surface, so the builder swaps b and c when needed.
  void face(std::uint16_t a, std::uint16_t b, std::uint16_t c);
  // The faces (a, b, c) and (a, c, d), each wound as face() does.
  void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d);
  // A face exactly as given (the vertex order is the caller's).
  void face_as_given(std::uint16_t a, std::uint16_t b, std::uint16_t c);

  // rows x cols vertices point(r, c), row after row; each cell (r, c)-(r + 1, c + 1) is two
  // faces, with the columns joined back to column 0 when wrap_cols and the last row to row 0
  // when wrap_rows. Returns the index of vertex (0, 0).
  std::uint16_t grid(int rows, int cols, bool wrap_rows, bool wrap_cols,
                     const std::function<surface_point(int, int)>& point);

  // A closed ring of n vertices, ring(k) for k = 0..n-1 (k / n of the way around); returns the
  // index of its first vertex.
  std::uint16_t ring(int n, const std::function<surface_point(double)>& point);
  // Joins two closed rings (first indices a and b, na and nb vertices, both starting at the same
  // angle and turning the same way) with na + nb faces, however their counts differ.
  void join_rings(std::uint16_t a, int na, std::uint16_t b, int nb);
  // The n faces from the vertex centre to each edge of the ring at first (n vertices).
  void fan(std::uint16_t centre, std::uint16_t first, int n);

  std::int32_t vertices() const { return static_cast<std::int32_t>(points_.size()); }
  std::int32_t face_count() const { return static_cast<std::int32_t>(m_.faces.size()); }
  mesh take() { return std::move(m_); }

 private:
  double normal_length_;
  std::uint16_t slot_;
  mesh m_;
  std::vector<vec3> points_, normals_;
};

// A point of a surface of revolution about the y axis: profile radius r at height y with the
// profile normal (nr, ny), turned by the fraction f of a turn.
surface_point revolved(double r, double y, double nr, double ny, double f);

// The vector helpers the mesh rules use.
inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator*(vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(vec3 a, vec3 b);
vec3 cross(vec3 a, vec3 b);
vec3 normalised(vec3 a);

}  // namespace xmshow
