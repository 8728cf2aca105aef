// Parts 2 (mercury: a drop and a second one sliding along it) and 15 (sinmerc: up to eight
// drops on sine paths). `initmercury` also makes the work buffer, the light table and the drop
// profile that the other parts share.
#include <array>
#include <cmath>

#include "modshow/effects/parts.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"

namespace modshow {

namespace {

constexpr std::int32_t kFirstDrop = 41024;  // top-left corner at row 64, column 32
constexpr std::int32_t kCentreColumnBytes = 192;  // column 96
constexpr std::int32_t kCentreRow = 36;
constexpr std::uint32_t kInitClearBytes = 131072;

std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// 255 sin and 255 cos of k / 256 turns, rounded.
struct SineTables {
  std::array<std::int32_t, 256> sin{}, cos{};
};
const SineTables& merctabs() {
  static const SineTables t = [] {
    SineTables s;
    for (int k = 0; k < 256; ++k) {
      const double a = 2.0 * M_PI * k / 256.0;
      s.sin[k] = static_cast<std::int32_t>(std::lround(255.0 * std::sin(a)));
      s.cos[k] = static_cast<std::int32_t>(std::lround(255.0 * std::cos(a)));
    }
    return s;
  }();
  return t;
}

// Entry of a drop part: the screen in mode 13h with the previous mode kept, the field clear
// (so the first frame does not show what the previous user of the work buffer left).
bool enter_drop_part(std::int32_t part) {
  save_video_state();
  set_video_mode(0x13);
  time.store(0);
  clear_drop_field(kFieldBytes);
  wait_retrace_start();
  getsync();
  if (partnum() != part) return false;
  setpall();
  wait_retrace_end();
  return true;
}

// End of a frame: the fade step inside the retrace, then the next staged row.
bool next_drop_frame(std::int32_t part) {
  wait_retrace_start();
  resetpall();
  wait_retrace_end();
  getsync();
  return partnum() == part;
}

}  // namespace

void initmercury() {
  scrbuff = getmem_or_die(kScrbuffBytes);
  scrbuffptrp = scrbuff + kScrbuffBelow;
  scrbuffsegp = makeglobseg(scrbuffptrp).selector;
  alloc_merclighttab();
  drop1ptr = getmem_or_die(kDropBytes);
  loadlighttab();
  loaddrop();
  clear_drop_field(kInitClearBytes);
}

void mainmercury() {
  constexpr std::int32_t kPart = 2;
  if (enter_drop_part(kPart)) {
    do {
      showdrops();
      putdrop(drop1ptr, kFirstDrop, kDropSize);
      std::int32_t o = kFirstDrop + (sync[2] >> 4);
      const int steps = frame_steps();
      for (int k = 0; k < steps; ++k) sync[2] = wrap_add(sync[2], sync[1]);
      o &= ~1;
      putdrop(drop1ptr, o, kDropSize);
    } while (next_drop_frame(kPart));
  }
  restore_video_state();
}

void initsinmerc() {}

void mainsinmerc() {
  constexpr std::int32_t kPart = 15;
  const SineTables& t = merctabs();
  if (enter_drop_part(kPart)) {
    do {
      showdrops();
      for (int k = 8; k >= 1; --k) {
        const std::int32_t q = sync[3 + k];
        if (q < 0) continue;
        const auto xi = static_cast<std::uint32_t>(wrap_mul(q, sync[1])) & 0xFF;
        const auto yi = static_cast<std::uint32_t>(wrap_mul(q, sync[2])) & 0xFF;
        std::int32_t x = (wrap_mul(t.sin[xi], sync[12]) >> 16) + kCentreColumnBytes;
        x &= ~1;
        const std::int32_t y = (wrap_mul(t.cos[yi], sync[13]) >> 16) + kCentreRow;
        putdrop(drop1ptr, wrap_add(wrap_mul(y, kFieldPitch), x), kDropSize);
      }
      const int steps = frame_steps();
      for (int s = 0; s < steps; ++s) {
        for (int f = 4; f <= 11; ++f)
          if (sync[f] >= 0) sync[f] = wrap_add(sync[f], sync[3]);
        sync[12] = wrap_add(sync[12], sync[14]);
        sync[13] = wrap_add(sync[13], sync[15]);
      }
    } while (next_drop_frame(kPart));
  }
  restore_video_state();
}

}  // namespace modshow
