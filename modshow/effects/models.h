// The object part's stored data: six models, two scenes (palette and background picture) and
// the dot cloud's sphere points. The data are generated at build time (assets/models).
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

// Three vertex numbers and a field no drawing mode reads (0 in every model).
struct face4 {
  std::int32_t a, b, c, unused;
};

// A model: counts, vertex coordinates, faces, per-face colours (0, unread) and vertex normals
// (components within -256..256, length about 256).
struct model {
  std::int32_t vcount;
  std::int32_t fcount;
  const std::int16_t* x;
  const std::int16_t* y;
  const std::int16_t* z;
  const face4* faces;
  const face4* colours;
  const std::int16_t* nx;
  const std::int16_t* ny;
  const std::int16_t* nz;
};
constexpr int kModels = 6;
extern const std::array<model, kModels> objtab;

// A scene: a 768-byte palette (6-bit red, green, blue) and a 320 x 200 background picture.
struct scene {
  const std::uint8_t* palette;
  const std::uint8_t* background;
};
constexpr int kScenes = 2;
constexpr int kScenePaletteBytes = 768;
constexpr int kPictureBytes = 64000;
extern const std::array<scene, kScenes> scenetab;

// The dot cloud: 300 points on a sphere of radius 3520.
constexpr int kVecPoints = 300;
extern const std::array<std::int16_t, kVecPoints> vecx;
extern const std::array<std::int16_t, kVecPoints> vecy;
extern const std::array<std::int16_t, kVecPoints> vecz;

}  // namespace modshow
