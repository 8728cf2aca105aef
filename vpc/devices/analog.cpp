/*
 * Turns each filter's corner frequency into its per-frame coefficient at a given frame rate, by
 * mapping the pole exponentially.
 */
#include "vpc/devices/analog.h"

#include <cmath>
#include <numbers>

namespace vpc {

void LowPass::set_rate(double frame_rate) {
  a_ = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * corner_ / frame_rate));
}

void DcBlocker::set_rate(double frame_rate) {
  constexpr double kCorner = 20.0;
  r_ = static_cast<float>(std::exp(-2.0 * std::numbers::pi * kCorner / frame_rate));
}

}  // namespace vpc
