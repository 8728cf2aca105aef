// The palette crossfader: the DAC as a blend of the source and target palettes that sync
// fields 21 and 22 name, at position `pallpos` (0..127), moved by field 23 per framestep. The
// blend goes through the multiply table, so a stored component c shows as c - 1 at either end.
#include "modshow/effects/reset.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

std::int32_t pallnum = -1;
std::int32_t pallpos = 0;

namespace {

void fadepall() {
  const std::int32_t p = pallpos;
  const std::int32_t s = sync[kFadeSource];
  const std::int32_t d = sync[kFadeTarget];
  // The script only names palettes 0..23; any other number leaves this frame's step out.
  if (s < 0 || s >= kPalettes || d < 0 || d >= kPalettes) return;
  if (s != pallnum) {
    pallpos = 0;
    pallnum = s;
  }
  const auto src = palltab(s);
  const auto dst = palltab(d);
  const auto t = multable();
  const auto pf = static_cast<std::uint8_t>(p);
  const auto ps = static_cast<std::uint8_t>(127 - p);
  std::array<std::uint8_t, kPaletteBytes> out;
  for (int i = 0; i < kPaletteBytes; ++i)
    out[i] = static_cast<std::uint8_t>(mul8(t, dst[i], pf) + mul8(t, src[i], ps));
  vpc::work(vpc::Work::fade_component, kPaletteBytes);
  write_dac(out);
  const int steps = steps_for(temptime);
  std::int32_t pos = pallpos;
  for (int k = 0; k < steps; ++k) pos += sync[kFadeSpeed];
  if (pos < 0) pos = 0;
  if (pos > 127) pos = 127;
  pallpos = pos;
}

}  // namespace

void setpall() {
  pallpos = 0;
  temptime = 0;
  fadepall();
}

void resetpall() {
  if (sync[kFadeSource] == pallnum && sync[kFadeSpeed] == 0) return;
  fadepall();
}

void reset_fader() {
  pallnum = -1;
  pallpos = 0;
}

}  // namespace modshow
