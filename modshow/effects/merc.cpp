// Part 1, merc: eight drops on the corners of a turning cube that can morph between two key
// shapes. `initmerc` runs last in the init pass and builds the multiply table for everybody.
#include "modshow/effects/merc.h"

#include <algorithm>
#include <cmath>

#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

// The three rotation angles carried from frame to frame; `reset_merc` sets them back to their
// defaults.
mercangles mercangle;

namespace {

using Matrix16 = std::array<std::array<std::int16_t, 3>, 3>;
struct RotTables {
  std::array<Matrix16, 256> x{}, y{}, z{};
};

// Rotation about each axis for k / 256 turns, 32767 = 1.0.
const RotTables& rottabs() {
  // Built once on the first call; every entry is a fraction of 32767.
  static const RotTables t = [] {
    RotTables r;
    for (int k = 0; k < 256; ++k) {
      const double a = 2.0 * M_PI * k / 256.0;
      const auto c = static_cast<std::int16_t>(std::lround(32767.0 * std::cos(a)));
      const auto s = static_cast<std::int16_t>(std::lround(32767.0 * std::sin(a)));
      const auto ns = static_cast<std::int16_t>(-s);
      r.x[k] = {{{32767, 0, 0}, {0, c, ns}, {0, s, c}}};
      r.y[k] = {{{c, 0, s}, {0, 32767, 0}, {ns, 0, c}}};
      r.z[k] = {{{c, ns, 0}, {s, c, 0}, {0, 0, 32767}}};
    }
    return r;
  }();
  return t;
}

// The angle wraps modulo 256. Example: 250 + 3 * 2 = 256 wraps to 0.
std::uint8_t advance(std::uint8_t angle, std::uint8_t speed, int steps) {
  return static_cast<std::uint8_t>(angle + speed * steps);
}

// The sum wraps to a signed byte.
std::int8_t add8(int a, int b) { return static_cast<std::int8_t>(a + b); }

}  // namespace

const std::array<mercshape, 2>& merc_key_shapes() {
  static const std::array<mercshape, 2> keys = [] {
    std::array<mercshape, 2> k{};
    // The two keys are cubes of half-size 64 and 48. Bits 0, 1 and 2 of the point index choose the
    // sign of x, y and z, and each point's fourth byte stays 0.
    const int size[2] = {64, 48};
    for (int s = 0; s < 2; ++s)
      for (int p = 0; p < 8; ++p) {
        k[s][4 * p] = static_cast<std::int8_t>((p & 1) ? -size[s] : size[s]);
        k[s][4 * p + 1] = static_cast<std::int8_t>((p & 2) ? -size[s] : size[s]);
        k[s][4 * p + 2] = static_cast<std::int8_t>((p & 4) ? -size[s] : size[s]);
      }
    return k;
  }();
  return keys;
}

void morph(const std::array<mercshape, 2>& keys, mercshape& out, std::uint8_t a, std::uint8_t b,
           std::uint8_t w) {
  // The key shapes are picked by the low bit of a and b. The weight bytes are mb = -w and ma = w -
  // 128, modulo 256. So w = 0 gives mb = 0 and ma = 80h, and w = 128 gives mb = 80h and ma = 0.
  const auto t = multable();
  const mercshape& sa = keys[a & 1];
  const mercshape& sb = keys[b & 1];
  const auto mb = static_cast<std::uint8_t>(-w);
  const auto ma = static_cast<std::uint8_t>(w - 128);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = add8(mul8(t, static_cast<std::uint8_t>(sb[i]), mb), mul8(t, static_cast<std::uint8_t>(sa[i]), ma));
  vpc::work(vpc::Work::multable_lookup, 2 * out.size());
}

mercmatrix makerot(std::uint8_t sx, std::uint8_t sy, std::uint8_t sz, int steps) {
  const RotTables& t = rottabs();
  // The matrix uses the angles as they stand; each angle advances only after its factor is read.
  const Matrix16& x = t.x[mercangle.a1];
  const Matrix16& y = t.y[mercangle.a2];
  Matrix16 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      std::int32_t sum = 0;
      // Each product is shifted by 16, so 32767 * 32767 >> 16 = 16383: X * Y ends at half the
      // table scale. The second product gives 16383 * 32767 >> 16 = 8191, and >> 6 brings that to
      // 127, which fits a signed byte.
      for (int k = 0; k < 3; ++k) sum += (static_cast<std::int32_t>(x[i][k]) * y[k][j]) >> 16;
      m[i][j] = static_cast<std::int16_t>(sum);
    }
  mercangle.a1 = advance(mercangle.a1, sx, steps);
  mercangle.a2 = advance(mercangle.a2, sy, steps);
  const Matrix16& z = t.z[mercangle.a3];
  mercmatrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      std::int32_t sum = 0;
      for (int k = 0; k < 3; ++k) sum += (static_cast<std::int32_t>(m[i][k]) * z[k][j]) >> 16;
      r[i][j] = static_cast<std::int8_t>(static_cast<std::int16_t>(sum) >> 6);
    }
  mercangle.a3 = advance(mercangle.a3, sz, steps);
  vpc::work(vpc::Work::rotation_product, 2 * 27);
  return r;
}

// Only columns 0 and 1 of r are read, giving screen x and y. The sums wrap as signed bytes.
std::array<std::array<std::int8_t, 2>, 8> transform_points(const mercshape& p, const mercmatrix& r) {
  const auto t = multable();
  auto T = [&](std::int8_t a, std::int8_t b) {
    return mul8(t, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
  };
  std::array<std::array<std::int8_t, 2>, 8> out{};
  for (int n = 0; n < 8; ++n) {
    const std::int8_t px = p[4 * n], py = p[4 * n + 1], pz = p[4 * n + 2];
    for (int c = 0; c < 2; ++c)
      out[n][c] = add8(add8(T(px, r[0][c]), T(py, r[1][c])), T(pz, r[2][c]));
  }
  vpc::work(vpc::Work::multable_lookup, 8 * 2 * 3);
  return out;
}

// Two bytes per column. Example: x = 0, y = 0 gives row 36 and byte 192 of that row.
std::int32_t merc_drop_offset(std::int8_t x, std::int8_t y) {
  return (y + 36) * kFieldPitch + (x + 96) * 2;
}

void initmerc() {
  // The memory and its selector are obtained before `makemul` runs.
  multableptr = getmem_or_die(kMultableBytes);
  multableseg = makeglobseg(multableptr).selector;
  makemul();
}

void mainmerc() {
  constexpr std::int32_t kPart = 1;
  set_video_mode(0x13);
  time.store(0);
  // The whole field, so that the first frame shows no heights another part left behind.
  clear_drop_field(kFieldBytes);
  wait_retrace_end();
  s2o();
  // If another part is current after the first `s2o`, the part returns before its palette is set.
  if (partnum() != kPart) return;
  setpall();
  mercshape shape{};
  do {
    showdrops();
    s2o();
    const int steps = frame_steps();
    // The shape uses the weight from the start of the frame; the weight is advanced afterwards.
    morph(merc_key_shapes(), shape, sd_regs[4], sd_regs[5], sd_regs[6]);
    // The morph weight moves by its speed per framestep, held at 128; a staged row sets it
    // again from field 6.
    unsigned w = sd_regs[6];
    // Example: w = 120, speed 5, two steps gives 125, then 128 (capped).
    for (int k = 0; k < steps; ++k) w = std::min(128u, w + sd_regs[7]);
    sd_regs[6] = static_cast<std::uint8_t>(w);
    const mercmatrix r = makerot(sd_regs[1], sd_regs[2], sd_regs[3], steps);
    const auto points = transform_points(shape, r);
    // Drops are drawn from point 7 down to point 0.
    for (int n = 8; n >= 1; --n)
      putdrop(drop1ptr, merc_drop_offset(points[n - 1][0], points[n - 1][1]), kDropSize);
    // The palette is reset between the start and the end of the retrace.
    wait_retrace_start();
    resetpall();
    wait_retrace_end();
    s2o();
  } while (partnum() == kPart);
}

void reset_merc() { mercangle = {}; }

}  // namespace modshow
