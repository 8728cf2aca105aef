/*
 * Builds meshes from doubles. Each vertex keeps its exact position and unit normal for the winding
 * decision, while the mesh stores rounded 16-bit copies with the normal scaled to the chosen
 * length. Faces go through face(), which orients them from their corners' normals. quad, grid,
 * ring, join_rings and fan are layers over vertex() and face(), and take() hands the finished mesh
 * over for load_mesh to feed the transform.
 */
#include "xmshow/scenes/mesh_builder.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "xmshow/render/transform.h"

namespace xmshow {

double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec3 cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vec3 normalised(vec3 a) {
  const double len = std::sqrt(dot(a, a));
  // A zero vector stays zero rather than being divided by zero.
  return len > 0 ? a * (1.0 / len) : vec3{0, 0, 0};
}

surface_point revolved(double r, double y, double nr, double ny, double f) {
  // For example, f = 0.25 puts the point at (0, y, r) and its normal at (0, ny, nr).
  const double a = 2 * std::numbers::pi * f, c = std::cos(a), s = std::sin(a);
  return {{r * c, y, r * s}, {nr * c, ny, nr * s}};
}

void load_mesh(const mesh& m) {
  load_transform_input(m.x, m.y, m.z, m.nx, m.ny, m.nz, m.vertices());
}

namespace {

std::int16_t to16(double v) { return static_cast<std::int16_t>(std::lround(v)); }

}  // namespace

mesh_builder::mesh_builder(double normal_length, std::uint16_t slot)
    : normal_length_(normal_length), slot_(slot) {}

std::uint16_t mesh_builder::vertex(vec3 p, vec3 n) {
  // The index is the count before the push, held in 16 bits.
  const auto index = static_cast<std::uint16_t>(points_.size());
  const vec3 u = normalised(n);
  points_.push_back(p);
  normals_.push_back(u);
  m_.x.push_back(to16(p.x));
  m_.y.push_back(to16(p.y));
  m_.z.push_back(to16(p.z));
  m_.nx.push_back(to16(u.x * normal_length_));
  m_.ny.push_back(to16(u.y * normal_length_));
  m_.nz.push_back(to16(u.z * normal_length_));
  return index;
}

void mesh_builder::face(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  // The sum of the corners' unit normals marks the outward side. If the cross product of the given
  // order points that way, b and c swap so that it points inward.
  const vec3 outward = normals_[a] + normals_[b] + normals_[c];
  const vec3 turn = cross(points_[b] - points_[a], points_[c] - points_[a]);
  if (dot(turn, outward) > 0) std::swap(b, c);
  face_as_given(a, b, c);
}

void mesh_builder::quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  face(a, b, c);
  face(a, c, d);
}

void mesh_builder::face_as_given(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  m_.faces.push_back({a, b, c, slot_});
}

std::uint16_t mesh_builder::grid(int rows, int cols, bool wrap_rows, bool wrap_cols,
                                 const std::function<surface_point(int, int)>& point) {
  const auto first = static_cast<std::uint16_t>(points_.size());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) vertex(point(r, c));
  const auto at = [&](int r, int c) {
    // The modulo sends row rows and column cols back to 0, which is what closes a wrapped grid;
    // for example, 149 x 16 wrapped both ways gives 2384 quads.
    return static_cast<std::uint16_t>(first + (r % rows) * cols + (c % cols));
  };
  const int cell_rows = wrap_rows ? rows : rows - 1;
  const int cell_cols = wrap_cols ? cols : cols - 1;
  for (int r = 0; r < cell_rows; ++r)
    for (int c = 0; c < cell_cols; ++c) quad(at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c + 1));
  return first;
}

std::uint16_t mesh_builder::ring(int n, const std::function<surface_point(double)>& point) {
  const auto first = static_cast<std::uint16_t>(points_.size());
  for (int k = 0; k < n; ++k) vertex(point(static_cast<double>(k) / n));
  return first;
}

void mesh_builder::join_rings(std::uint16_t a, int na, std::uint16_t b, int nb) {
  // Walk both rings together, always advancing the one whose next vertex comes first.
  int i = 0, j = 0;
  const auto at = [](std::uint16_t first, int k, int n) {
    return static_cast<std::uint16_t>(first + k % n);
  };
  while (i < na || j < nb) {
    // Cross-multiplied test of (i + 1) / na <= (j + 1) / nb. With na 71 and nb 107, the first test
    // is 107 <= 71, which fails, so b advances first. Each step makes one face, giving na + nb in
    // all, and k % n closes each ring back to its first vertex.
    const bool advance_a = j >= nb || (i < na && (i + 1) * nb <= (j + 1) * na);
    if (advance_a) {
      face(at(a, i, na), at(a, i + 1, na), at(b, j, nb));
      ++i;
    } else {
      face(at(a, i, na), at(b, j + 1, nb), at(b, j, nb));
      ++j;
    }
  }
}

void mesh_builder::fan(std::uint16_t centre, std::uint16_t first, int n) {
  for (int k = 0; k < n; ++k) {
    // (k + 1) % n joins the ring's last vertex back to its first.
    face(centre, static_cast<std::uint16_t>(first + k), static_cast<std::uint16_t>(first + (k + 1) % n));
  }
}

}  // namespace xmshow
