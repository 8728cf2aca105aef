// The object part's frame loop: the motion it adds per framestep, scene and object numbers
// without a scene or model behind them, and a drawing mode that draws nothing but still lets
// the display's time pass.
#include <gtest/gtest.h>

#include <cstdint>

#include "modshow/effects/envir.h"
#include "modshow/effects/gouraud.h"
#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/kernel/sync.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

// The part runs in a fresh machine until a row staged at `leave_after` selects part 0, or,
// with 0, until a row staged as soon as the first frame has taken its values.
class ObjectPart : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_sync();
    reset_gouraud();
    initgouraud();
    sync.fill(0);
    sync[0] = 11;
    sync[1] = 0;
    sync[2] = 3;
    sync[3] = sync[4] = sync[5] = 400;
    sync[6] = 2;
    sync[9] = 250;
    sync[12] = 3;
    sync[16] = 160;
    sync[17] = 100;
    sync[18] = -1;
    sync[20] = 1;
  }
  static void leave(void* ctx) {
    auto* self = static_cast<ObjectPart*>(ctx);
    if (self->first_frame && sx == 0) {
      self->m.sched.after(100'000, &leave, ctx);
      return;
    }
    syncro[0] = 0;
    syncce.fill(0);
    syncce[0] = 1;
    syncrdy = 1;
  }
  // Runs the part; returns the retraces that passed.
  std::uint64_t run(vpc::ns_t leave_after) {
    first_frame = leave_after == 0;
    m.sched.after(leave_after, &leave, this);
    const std::uint64_t before = m.vga.retrace_count();
    maingouraud();
    return m.vga.retrace_count() - before;
  }
  vpc::Machine m;
  bool first_frame = false;
};

// One frame: the first frame after entry advances the motion exactly once; the object and the
// scene are those of fields 2 and 1.
TEST_F(ObjectPart, TheFirstFrameAdvancesOnce) {
  run(0);
  EXPECT_EQ(sync[0], 0);
  EXPECT_EQ(sync[3], 402);
  EXPECT_EQ(sync[9], 253);
  EXPECT_EQ(sync[16], 159);
  EXPECT_EQ(lastobj, 3);
  EXPECT_EQ(lastscene, 0);
  EXPECT_EQ(vcount, objtab[3].vcount);
  EXPECT_EQ(KA, 250) << "this frame drew with the values from before the advance";
}

// Mode 5 draws nothing, yet each frame waits for a retrace: about 14 frames in 200 ms, the
// motion advanced once per frame, and the screen stays as the mode set left it.
TEST_F(ObjectPart, AModeWithoutDrawingStillWaitsForTheRetrace) {
  sync[20] = 5;
  const std::uint64_t frames = run(200'000'000);
  EXPECT_GE(frames, 13u);
  EXPECT_LE(frames, 15u);
  EXPECT_NEAR(sync[3], 400 + 2 * static_cast<std::int32_t>(frames), 4);
  std::uint8_t screen[64000];
  vpc::vga_read_block(screen, 0, sizeof screen);
  for (const std::uint8_t b : screen) ASSERT_EQ(b, 0);
}

// Scene 7 and object 9 do not exist: the part keeps what it has (here nothing yet) and draws
// the empty frame; angles far beyond 255 only count by their low byte.
TEST_F(ObjectPart, NumbersOutOfRangeKeepTheCurrentOnes) {
  sync[1] = 7;
  sync[2] = 9;
  sync[9] = 256 * 1000 + 17;
  run(0);
  EXPECT_EQ(lastscene, 255);
  EXPECT_EQ(lastobj, 255);
  EXPECT_EQ(vcount, 0);
  EXPECT_EQ(KA, 17);
}

// A second entry with the same scene and object applies both again: the palette is written
// anew and the object copied anew over whatever the arrays held.
TEST_F(ObjectPart, EachEntryAppliesSceneAndObjectAgain) {
  run(0);
  objx[0] = 12345;
  vpc::outp(0x3C8, 40);
  for (int c = 0; c < 3; ++c) vpc::outp(0x3C9, 1);
  sync[0] = 11;
  sx = 0;
  run(0);
  EXPECT_EQ(objx[0], objtab[3].x[0]);
  vpc::outp(0x3C7, 40);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(vpc::inp(0x3C9), scenetab[0].palette[40 * 3 + c]);
}

}  // namespace
}  // namespace modshow
