// A small triangle-mesh builder for the object part's models: vertices in model units, faces as
// vertex triples, smooth vertex normals of length 256, and the primitives the models are made
// of (lofted rings, closed and open tubes, loose facets).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace models {

constexpr double pi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec a) { return std::sqrt(dot(a, a)); }
inline Vec unit(Vec a) {
    const double l = length(a);
    return l > 0 ? a * (1 / l) : Vec{0, 0, 1};
}

struct Mesh {
    std::vector<Vec> v;
    std::vector<std::array<int, 3>> f;
    // The vertex whose normal a vertex shares (itself, or the first copy of a seam vertex).
    std::vector<int> same;

    int add(Vec p) {
        v.push_back(p);
        same.push_back(static_cast<int>(v.size()) - 1);
        return static_cast<int>(v.size()) - 1;
    }
    void face(int a, int b, int c) { f.push_back({a, b, c}); }
    // Two triangles over the quad a-b-c-d.
    void quad(int a, int b, int c, int d) {
        face(a, b, c);
        face(a, c, d);
    }
};

// A loft through rings of `segments` points each, ring(i, j) giving point j of ring i
// (i = 0..rings-1): consecutive rings joined by quads. `start_pole` and `end_pole` close the
// ends with one vertex each (before the first ring and after the last); without them the ends
// stay open. Vertices: rings x segments + the poles; faces: 2 (rings - 1) segments + segments a
// pole. With `seam`, each ring ends with a second copy of its first point (one more vertex a
// ring) that shares the first one's normal. The faces are wound so that their normals point away from the loft's centroid.
void loft(Mesh& m, int rings, int segments, const std::function<Vec(int, int)>& ring,
          const Vec* start_pole, const Vec* end_pole, bool seam = false);

// A flat quad with its own four vertices, all with the quad's normal.
void facet(Mesh& m, Vec a, Vec b, Vec c, Vec d);

// Moves and stretches each axis so that the coordinates, rounded, run exactly from lo to hi.
struct Extent {
    int lo, hi;
};
void fit(Mesh& m, Extent ex, Extent ey, Extent ez);

// The model as stored: rounded coordinates, and vertex normals averaged from the faces around
// each vertex (weighted by area), of length about 256 with each component within -256..256.
struct Stored {
    std::vector<int> x, y, z, nx, ny, nz;
    std::vector<std::array<int, 3>> f;
};
Stored store(const Mesh& m);

}  // namespace models
