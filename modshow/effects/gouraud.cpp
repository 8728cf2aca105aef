// Part 11, the object part: one of six stored models turning, scaling and moving over one of two
// scenes, drawn by the environment-mapped renderer. Scene, object, scales, angles, position and
// drawing mode come from the sync fields; the part adds their velocities once per framestep.
#include "modshow/effects/gouraud.h"

#include "modshow/effects/envir.h"
#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/effects/turn.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

std::int32_t lastscene = 255;
std::int32_t lastobj = 255;

namespace {

constexpr std::int32_t kPart = 11;
constexpr std::uint32_t kEntryTime = 1000;  // the first frame counts this much more than it took

enum field : int {
  kScene = 1,
  kObject = 2,
  kScaleX = 3,   // 3..5, velocities 6..8
  kAngleA = 9,   // 9..11, velocities 12..14
  kMoveX = 16,   // 16..17, velocities 18..19
  kMode = 20,
};

// Scene and object, when their numbers change; a number without a scene or model behind it
// keeps the current one.
void apply_scene_and_object() {
  const std::int32_t s = sync[kScene];
  if (s != lastscene && s >= 0 && s < kScenes) {
    lastscene = s;
    curpal = scenetab[static_cast<std::size_t>(s)].palette;
    curback = scenetab[static_cast<std::size_t>(s)].background;
    putpalette();
  }
  const std::int32_t o = sync[kObject];
  if (o != lastobj && o >= 0 && o < kModels) {
    lastobj = o;
    const model& m = objtab[static_cast<std::size_t>(o)];
    vcount = m.vcount;
    fcount = m.fcount;
    for (int i = 0; i < vcount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      objx[k] = m.x[k];
      objy[k] = m.y[k];
      objz[k] = m.z[k];
      objnx[k] = m.nx[k];
      objny[k] = m.ny[k];
      objnz[k] = m.nz[k];
    }
    for (int i = 0; i < fcount; ++i) objfaces[static_cast<std::size_t>(i)] = m.faces[i];
    vpc::work(vpc::Work::memory_byte,
              static_cast<std::uint64_t>(vcount) * 12 + static_cast<std::uint64_t>(fcount) * 16);
  }
}

// The motion: once per framestep, each value advances by its velocity.
void advance(int steps) {
  for (int n = 0; n < steps; ++n) {
    for (int k = 0; k < 3; ++k) {
      sync[kScaleX + k] = wadd(sync[kScaleX + k], sync[kScaleX + 3 + k]);
      sync[kAngleA + k] = wadd(sync[kAngleA + k], sync[kAngleA + 3 + k]);
    }
    sync[kMoveX] = wadd(sync[kMoveX], sync[kMoveX + 2]);
    sync[kMoveX + 1] = wadd(sync[kMoveX + 1], sync[kMoveX + 3]);
  }
}

void draw(std::int32_t mode) {
  changeview();
  if (mode == 0) {
    showpoints();
    return;
  }
  if (mode < 0 || mode > 3) {
    // Nothing to draw; the next retrace still paces the loop so that time passes.
    wait_retrace_end();
    wait_retrace_start();
    return;
  }
  changenormals();
  sort();
  if (mode == 1) showfaces();
  if (mode == 2) showfacesculled();
  if (mode == 3) showfacesratio();
}

}  // namespace

void initgouraud() {
  alloc_merclighttab();
  TEXTURESEL = static_cast<std::uint16_t>(makeglobseg(merclighttabptr).selector);
  VIDEOSTART = objframe_screen();
  inittaby();
}

void maingouraud() {
  const std::span<const std::uint8_t> caller = texture;
  texture = vpc::mem(TEXTURESEL, 0, kTextureBytes);
  set_video_mode(0x13);
  VIDEOSTART = objframe_screen();
  lastobj = 255;
  lastscene = 255;
  time.store(kEntryTime);
  getsync();
  while (partnum() == kPart) {
    apply_scene_and_object();
    sx = sync[kScaleX];
    sy = sync[kScaleX + 1];
    sz = sync[kScaleX + 2];
    KA = sync[kAngleA] & 0xFF;
    KB = sync[kAngleA + 1] & 0xFF;
    KG = sync[kAngleA + 2] & 0xFF;
    tx = static_cast<std::int16_t>(sync[kMoveX]);
    ty = static_cast<std::int16_t>(sync[kMoveX + 1]);
    advance(frame_steps());
    draw(sync[kMode]);
    getsync();
  }
  texture = caller;
}

void reset_gouraud() {
  lastscene = 255;
  lastobj = 255;
  reset_envir();
}

}  // namespace modshow
