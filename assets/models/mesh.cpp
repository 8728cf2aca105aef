/*
 * Builds meshes and converts them for storage. loft appends ring-based surfaces and winds their
 * new faces outward. facet appends a standalone quad, and fit rescales every vertex axis by axis.
 * store adds each face's normal into the vertex slot named by same before rounding. Call fit after
 * all geometry is added and store last, since store reads the final coordinates.
 */
#include "assets/models/mesh.h"

#include <algorithm>

namespace models {

void loft(Mesh& m, int rings, int segments, const std::function<Vec(int, int)>& ring,
          const Vec* start_pole, const Vec* end_pole, bool seam) {
    const int first_face = static_cast<int>(m.f.size());
    const int first_vertex = static_cast<int>(m.v.size());
    const int sp = start_pole ? m.add(*start_pole) : -1;
    const int base = static_cast<int>(m.v.size());
    const int columns = segments + (seam ? 1 : 0);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) m.add(ring(i, j));
        // The seam copy at column segments takes column 0's normal slot, so both end up with one
        // summed normal.
        if (seam) m.same[static_cast<size_t>(m.add(ring(i, 0)))] = base + i * columns;
    }
    const int ep = end_pole ? m.add(*end_pole) : -1;
    // Without a seam, column segments wraps back to column 0. With one, it is the copy itself.
    auto at = [&](int i, int j) { return base + i * columns + (seam ? j : j % segments); };
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) m.quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    for (int j = 0; j < segments && sp >= 0; ++j) m.face(sp, at(0, j + 1), at(0, j));
    for (int j = 0; j < segments && ep >= 0; ++j) m.face(ep, at(rings - 1, j), at(rings - 1, j + 1));

    // Outward: the faces, seen from the loft's centroid, turn their fronts away from it.
    Vec c;
    const int nv = static_cast<int>(m.v.size()) - first_vertex;
    for (int i = first_vertex; i < static_cast<int>(m.v.size()); ++i) c = c + m.v[static_cast<size_t>(i)];
    c = c * (1.0 / nv);
    double outward = 0;
    for (size_t k = static_cast<size_t>(first_face); k < m.f.size(); ++k) {
        const auto& t = m.f[k];
        const Vec a = m.v[static_cast<size_t>(t[0])], b = m.v[static_cast<size_t>(t[1])],
                  d = m.v[static_cast<size_t>(t[2])];
        // Adds each face's area-weighted normal dotted with the offset from the centroid to the
        // face centre. A negative total means most area faces inward, so swapping two indices of
        // every new face flips them all.
        outward += dot(cross(b - a, d - a), (a + b + d) * (1.0 / 3) - c);
    }
    if (outward < 0)
        for (size_t k = static_cast<size_t>(first_face); k < m.f.size(); ++k) std::swap(m.f[k][1], m.f[k][2]);
}

void facet(Mesh& m, Vec a, Vec b, Vec c, Vec d) {
    const int i = m.add(a), j = m.add(b), k = m.add(c), l = m.add(d);
    m.quad(i, j, k, l);
}

void fit(Mesh& m, Extent ex, Extent ey, Extent ez) {
    auto axis = [&](double Vec::*c, Extent e) {
        // Seeds the range from the first vertex, so the mesh must be non-empty.
        double lo = m.v[0].*c, hi = lo;
        for (const Vec& p : m.v) {
            lo = std::min(lo, p.*c);
            hi = std::max(hi, p.*c);
        }
        // Example: lo -3, hi 5, extent -512..512. The point 1 maps to -512 + 4 * 1024 / 8 = 0.
        for (Vec& p : m.v) p.*c = e.lo + (p.*c - lo) * (e.hi - e.lo) / (hi - lo);
    };
    axis(&Vec::x, ex);
    axis(&Vec::y, ey);
    axis(&Vec::z, ez);
}

Stored store(const Mesh& m) {
    Stored s;
    std::vector<Vec> n(m.v.size());
    for (const auto& t : m.f) {
        const Vec a = m.v[static_cast<size_t>(t[0])], b = m.v[static_cast<size_t>(t[1])],
                  c = m.v[static_cast<size_t>(t[2])];
        const Vec w = cross(b - a, c - a);
        for (int k : t) {
            // Normals are summed unnormalised, so larger triangles count more. Every seam copy
            // adds into the same slot.
            const auto r = static_cast<size_t>(m.same[static_cast<size_t>(k)]);
            n[r] = n[r] + w;
        }
    }
    for (size_t i = 0; i < m.v.size(); ++i) {
        s.x.push_back(static_cast<int>(std::lround(m.v[i].x)));
        s.y.push_back(static_cast<int>(std::lround(m.v[i].y)));
        s.z.push_back(static_cast<int>(std::lround(m.v[i].z)));
        // Reads the shared slot, then scales to length 256 before rounding.
        const Vec u = unit(n[static_cast<size_t>(m.same[i])]) * 256.0;
        s.nx.push_back(static_cast<int>(std::lround(u.x)));
        s.ny.push_back(static_cast<int>(std::lround(u.y)));
        s.nz.push_back(static_cast<int>(std::lround(u.z)));
    }
    s.f = m.f;
    return s;
}

}  // namespace models
