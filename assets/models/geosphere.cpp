// Object 1: a geodesic sphere of frequency 10 (each face of an icosahedron cut into 100
// triangles, every point pushed out onto the sphere): 1002 vertices, 2000 faces, radius 20335.
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "assets/models/models.h"

namespace models {

Stored geosphere() {
    constexpr int kFreq = 10;
    constexpr double kRadius = 20335;
    const double g = (1 + std::sqrt(5.0)) / 2;
    const Vec ico[12] = {{-1, g, 0}, {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                         {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    const int tri[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    Mesh m;
    // Points shared between faces are found by their place on the icosahedron's edge grid.
    std::map<std::tuple<long, long, long>, int> index;
    auto point = [&](Vec p) {
        const Vec u = unit(p);
        const auto key = std::make_tuple(std::lround(u.x * 1e6), std::lround(u.y * 1e6), std::lround(u.z * 1e6));
        const auto it = index.find(key);
        if (it != index.end()) return it->second;
        const int k = m.add(u * kRadius);
        index.emplace(key, k);
        return k;
    };
    for (const auto& t : tri) {
        const Vec a = ico[t[0]], b = ico[t[1]], c = ico[t[2]];
        auto at = [&](int i, int j) {  // i steps from a toward b, j from a toward c
            return point(a + (b - a) * (double(i) / kFreq) + (c - a) * (double(j) / kFreq));
        };
        for (int i = 0; i < kFreq; ++i)
            for (int j = 0; i + j < kFreq; ++j) {
                m.face(at(i, j), at(i + 1, j), at(i, j + 1));
                if (i + j + 2 <= kFreq) m.face(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            }
    }
    // Wound outward: the icosahedron's faces above all turn the same way; check one.
    const auto& f0 = m.f[0];
    const Vec n = cross(m.v[static_cast<size_t>(f0[1])] - m.v[static_cast<size_t>(f0[0])],
                        m.v[static_cast<size_t>(f0[2])] - m.v[static_cast<size_t>(f0[0])]);
    if (dot(n, m.v[static_cast<size_t>(f0[0])]) < 0)
        for (auto& f : m.f) std::swap(f[1], f[2]);
    return store(m);
}

}  // namespace models
