// Test meshes and a texture block for the renderer's tests, benchmark and preview tool.
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "vpc/machine/machine.h"
#include "xmshow/render/render.h"

namespace render_test {

struct Mesh {
  std::vector<std::int16_t> x, y, z, nx, ny, nz;
  std::vector<xmshow::face_record> faces;
  int vertices() const { return static_cast<int>(x.size()); }
  int face_count() const { return static_cast<int>(faces.size()); }
};

// A torus about the y axis: `around` segments of the ring, `across` of the tube; normals of
// length `normal` for environment mapping. Faces wind so that the outside faces the viewer
// when it passes the back-face test (counter-clockwise on the screen).
inline Mesh make_torus(int around, int across, double ring, double tube, double normal,
                       std::uint16_t slot = 0) {
  Mesh m;
  struct P {
    double x, y, z, nx, ny, nz;
  };
  std::vector<P> p;
  for (int i = 0; i < around; ++i) {
    const double a = 2 * std::numbers::pi * i / around;
    for (int j = 0; j < across; ++j) {
      const double b = 2 * std::numbers::pi * j / across;
      const double nx = std::cos(b) * std::cos(a), ny = std::sin(b), nz = std::cos(b) * std::sin(a);
      const double r = ring + tube * std::cos(b);
      p.push_back({r * std::cos(a), tube * std::sin(b), r * std::sin(a), nx, ny, nz});
    }
  }
  for (const P& q : p) {
    m.x.push_back(static_cast<std::int16_t>(std::lround(q.x)));
    m.y.push_back(static_cast<std::int16_t>(std::lround(q.y)));
    m.z.push_back(static_cast<std::int16_t>(std::lround(q.z)));
    m.nx.push_back(static_cast<std::int16_t>(std::lround(q.nx * normal)));
    m.ny.push_back(static_cast<std::int16_t>(std::lround(q.ny * normal)));
    m.nz.push_back(static_cast<std::int16_t>(std::lround(q.nz * normal)));
  }
  const auto index = [&](int i, int j) {
    return static_cast<std::uint16_t>((i % around) * across + (j % across));
  };
  const auto add = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    // (b - a) x (c - a) must point into the surface.
    const P &pa = p[a], &pb = p[b], &pc = p[c];
    const double ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;
    const double vx = pc.x - pa.x, vy = pc.y - pa.y, vz = pc.z - pa.z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    if (cx * pa.nx + cy * pa.ny + cz * pa.nz > 0) std::swap(b, c);
    m.faces.push_back({a, b, c, slot});
  };
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      add(index(i, j), index(i + 1, j), index(i + 1, j + 1));
      add(index(i, j), index(i + 1, j + 1), index(i, j + 1));
    }
  }
  return m;
}

// Two linked tori, each `around` x `across`: the first lies in the x-z plane with texture slot
// 0, the second stands in the x-y plane through the first's ring, with slot 1. Where one ring
// passes in front of the other is plain to see, so the depth order shows.
inline Mesh make_chain(int around, int across, double ring, double tube, double normal) {
  Mesh m = make_torus(around, across, ring, tube, normal, 0);
  Mesh b = make_torus(around, across, ring, tube, normal, 1);
  const auto n = static_cast<std::uint16_t>(m.vertices());
  for (int i = 0; i < b.vertices(); ++i) {
    // A quarter turn about x, (x, y, z) -> (x, -z, y), then along x by the ring's radius.
    m.x.push_back(static_cast<std::int16_t>(b.x[i] + ring));
    m.y.push_back(static_cast<std::int16_t>(-b.z[i]));
    m.z.push_back(b.y[i]);
    m.nx.push_back(b.nx[i]);
    m.ny.push_back(static_cast<std::int16_t>(-b.nz[i]));
    m.nz.push_back(b.ny[i]);
  }
  for (xmshow::face_record f : b.faces) {
    f.first = static_cast<std::uint16_t>(f.first + n);
    f.second = static_cast<std::uint16_t>(f.second + n);
    f.third = static_cast<std::uint16_t>(f.third + n);
    m.faces.push_back(f);
  }
  return m;
}

// A 64 KB DOS block with its own selector, as the show's block allocation makes them.
inline std::uint16_t make_block(vpc::Machine& m) {
  const auto seg = m.mem.dos_alloc(0x1000);
  const auto sel = m.mem.alloc_selector();
  if (!seg || !sel) throw std::runtime_error("no DOS block");
  vpc::Descriptor* d = m.mem.descriptor(*sel);
  d->base = std::uint32_t{*seg} * 16;
  d->limit = 0xFFFF;
  return *sel;
}

// A 256 x 256 texture in colours 1-127: a light spot in the middle with a checker of 16 texels
// over it, so that both the mapping and its orientation show.
inline void fill_texture(std::uint8_t* t) {
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const double d = std::hypot(u - 128.0, v - 128.0) / 128.0;
      int level = static_cast<int>(60 * std::max(0.0, 1.0 - d * 0.8)) + 2;
      if (((u >> 4) ^ (v >> 4)) & 1) level += 64;
      t[v * 256 + u] = static_cast<std::uint8_t>(level);
    }
  }
}

// Colours 1-63 a blue ramp, 65-127 an orange ramp, and the same 128 higher in green and red
// (the texture raised by 128); 0 black.
inline std::vector<std::uint8_t> test_palette_rgb() {
  std::vector<std::uint8_t> rgb(256 * 3, 0);
  for (int i = 1; i < 64; ++i) {
    rgb[i * 3 + 0] = static_cast<std::uint8_t>(i * 2);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(i * 3);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(60 + i * 3);
    rgb[(i + 64) * 3 + 0] = static_cast<std::uint8_t>(60 + i * 3);
    rgb[(i + 64) * 3 + 1] = static_cast<std::uint8_t>(30 + i * 2);
    rgb[(i + 64) * 3 + 2] = static_cast<std::uint8_t>(i);
    rgb[(i + 128) * 3 + 0] = static_cast<std::uint8_t>(i);
    rgb[(i + 128) * 3 + 1] = static_cast<std::uint8_t>(60 + i * 3);
    rgb[(i + 128) * 3 + 2] = static_cast<std::uint8_t>(i * 2);
    rgb[(i + 192) * 3 + 0] = static_cast<std::uint8_t>(60 + i * 3);
    rgb[(i + 192) * 3 + 1] = static_cast<std::uint8_t>(i);
    rgb[(i + 192) * 3 + 2] = static_cast<std::uint8_t>(30 + i * 2);
  }
  return rgb;
}

}  // namespace render_test
