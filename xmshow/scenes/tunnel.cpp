#include "xmshow/scenes/tunnel.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "vpc/pc.h"

namespace xmshow {

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAspect = 1.2;  // mode 13h pixels are 1.2 times as tall as wide
constexpr double kDepthScale = 4000;  // V = kDepthScale / distance, less its value at the far corner
constexpr double kCore = 20;          // the distance inside which depth grows at a steady rate

enum class tunnel_shape { round, square };

struct shape_rule {
  double cx, cy;       // vanishing point
  tunnel_shape shape;
  double twist;        // turns of U per unit of depth
};

double distance(const shape_rule& r, double dx, double dy) {
  return r.shape == tunnel_shape::round ? std::hypot(dx, dy) : std::max(std::fabs(dx), std::fabs(dy));
}

// Depth at a distance from the vanishing point: perspective, kDepthScale / distance, down to
// the core; inside it depth grows on at the rate it has at the core's edge (10 texels a pixel),
// past 255 and round again, so the tunnel goes on to the vanishing point with its rings no
// closer than they are there, where finer rings would break up into noise.
double depth_at(double distance) {
  if (distance >= kCore) return kDepthScale / distance;
  return kDepthScale / kCore + kDepthScale / (kCore * kCore) * (kCore - distance);
}

std::unique_ptr<tunnel_map_pair> build(const shape_rule& r) {
  auto pair = std::make_unique<tunnel_map_pair>();
  double far = 0;
  for (double cx : {0.0, kWidth - 1.0})
    for (double cy : {0.0, kHeight - 1.0}) far = std::max(far, distance(r, cx - r.cx, (cy - r.cy) * kAspect));
  const double far_depth = depth_at(far);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x - r.cx, dy = (y - r.cy) * kAspect;
      const double depth = depth_at(distance(r, dx, dy)) - far_depth;
      const double angle = std::atan2(dy, dx) / (2 * kPi) * 256 + r.twist * depth;
      const auto i = static_cast<std::size_t>(y * kWidth + x);
      pair->u[i] = static_cast<std::uint8_t>(static_cast<long>(std::floor(angle)) & 0xFF);
      pair->v[i] = static_cast<std::uint8_t>(static_cast<long>(std::floor(depth)) & 0xFF);
    }
  return pair;
}

}  // namespace

const tunnel_map_pair& tunnel_pair_a() {
  static const std::unique_ptr<tunnel_map_pair> pair = build({159.5, 99.5, tunnel_shape::round, 0.25});
  return *pair;
}

const tunnel_map_pair& tunnel_pair_b() {
  static const std::unique_ptr<tunnel_map_pair> pair = build({129.5, 84.5, tunnel_shape::square, 0.0});
  return *pair;
}

void load_tunnel_maps(const tunnel_map_pair& pair) {
  copy_to_block(pair.u, block_selectors[2]);
  copy_to_block(pair.v, block_selectors[3]);
}

void tunnel_step(std::int32_t du, std::int32_t dv) {
  std::uint8_t* const frame = vpc::mem(block_selectors[0], 0, kPictureBytes).data();
  const std::uint8_t* const texture = vpc::mem(block_selectors[1], 0, kBlockBytes).data();
  std::uint8_t* const u = vpc::mem(block_selectors[2], 0, kPictureBytes).data();
  std::uint8_t* const v = vpc::mem(block_selectors[3], 0, kPictureBytes).data();
  const auto su = static_cast<std::uint8_t>(du), sv = static_cast<std::uint8_t>(dv);
  // A row at a time: the texel indices (the two map bytes as high and low byte: no multiply, no
  // bounds test) and the maps' steps in a loop the compiler turns into vector code, then the
  // lookups in a loop of nothing else.
  std::uint16_t texels[kWidth];
  for (std::uint32_t row = 0; row < kPictureBytes; row += kWidth) {
    std::uint8_t* const ur = u + row;
    std::uint8_t* const vr = v + row;
    for (int i = 0; i < kWidth; ++i) {
      texels[i] = static_cast<std::uint16_t>(ur[i] << 8 | vr[i]);
      ur[i] = static_cast<std::uint8_t>(ur[i] + su);
      vr[i] = static_cast<std::uint8_t>(vr[i] + sv);
    }
    // Four texels a store.
    std::uint8_t* const out = frame + row;
    for (int i = 0; i < kWidth; i += 4) {
      const std::uint32_t four = std::uint32_t{texture[texels[i]]} | std::uint32_t{texture[texels[i + 1]]} << 8 |
                                 std::uint32_t{texture[texels[i + 2]]} << 16 | std::uint32_t{texture[texels[i + 3]]} << 24;
      std::memcpy(out + i, &four, 4);
    }
  }
  vpc::work(vpc::Work::tunnel_pixel, kPictureBytes);
}

}  // namespace xmshow
