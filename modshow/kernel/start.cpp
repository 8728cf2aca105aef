/*
 * Brings the program up and runs it. It resets the sync, service and effect state, records the
 * data and PSP selectors, and makes a selector for the VGA window. It then switches to mode 13h,
 * runs part inits, starts the music, hooks the clock and loops forever. Each pass applies a staged
 * sync row and runs the main handler of the part named by field 0. A waiting key leaves through
 * exitpath.
 */
#include "modshow/kernel/start.h"

#include <string>

#include "modshow/effects/parts.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

std::uint16_t dataseg = 0;
std::uint16_t vgaseg = 0;
std::uint16_t pspseg = 0;

void ret() {}

namespace {

std::array<partentry, kParts> build_parttab() {
  std::array<partentry, kParts> t{};
  t[0] = {&ret, &ret};
  t[1] = {&initmerc, &mainmerc};
  t[2] = {&initmercury, &mainmercury};
  t[3] = {&inithex, &mainhex};
  t[4] = {&inithexfire, &mainhexfire};
  t[5] = {&initvoxel, &mainvoxel};
  t[6] = {&initvoxelfire, &mainvoxelfire};
  t[7] = {&initvoxelclouds, &mainvoxelclouds};
  t[8] = {&initrotator, &mainrotator};
  t[9] = {&initpic, &mainpic};
  t[10] = {&initblank, &mainblank};
  t[11] = {&initgouraud, &maingouraud};
  t[12] = {&inittrala, &maintrala};
  t[13] = {&initvecplot, &mainvecplot};
  t[14] = {&initload, &mainload};
  t[15] = {&initsinmerc, &mainsinmerc};
  // Entries from 16 on end the show when selected; the script's last show row selects 21.
  for (int n = 16; n < kParts; ++n) t[n] = {&ret, &endpart};
  return t;
}

void set_mode(std::uint8_t mode) {
  vpc::Regs r;
  r.set_ax(mode);
  vpc::int86(0x10, r);
}

bool key_waiting() {
  vpc::Regs r;
  r.set_ah(0x01);
  vpc::int86(0x16, r);
  return !r.zero;
}

}  // namespace

const std::array<partentry, kParts> parttab = build_parttab();

// Undoes start in reverse: the clock hook, the music, the extended-memory blocks, then text mode
// 03h before DOS exits with status 0.
void exitpath() {
  freertc();
  stopplay();
  freeallmem();
  set_mode(0x03);
  vpc::Regs r;
  r.set_ax(0x4C00);
  vpc::int86(0x21, r);
  vpc::terminate(0);  // not reached
}

void endpart() { exitpath(); }

void mainloop() {
  std::int32_t last = -1;
  for (;;) {
    getsync();
    std::int32_t n = partnum();
    // The script supplies 0..15 and 21; anything above the table ends the show like the end
    // part, anything below runs the null part.
    if (n >= kParts) n = kParts - 1;
    if (n < 0) n = 0;
    if (n != last) {
      vpc::begin_run("part", std::to_string(partnum()));
      vpc::log_event("part", {std::to_string(partnum()), std::to_string(sync_pos)});
      last = n;
    }
    parttab[static_cast<std::size_t>(n)].main();
    if (key_waiting()) {
      vpc::log_event("keyseen");
      exitpath();
    }
  }
}

void start() {
  vpc::sti();
  reset_sync();
  reset_services();
  reset_effect_state();
  pspseg = vpc::psp_selector();
  dataseg = vpc::Memory::kDataSelector;
  init_services();
  const selresult vga = makeglobsegabs(0xA0000);
  if (vga.failed) fatal("Error allocating memory !!!");
  vgaseg = static_cast<std::uint16_t>(vga.selector);
  set_mode(0x13);
  // Handlers run from the highest index down; entry 0's init is never called.
  for (int n = 20; n >= 1; --n) parttab[static_cast<std::size_t>(n)].init();
  startplay();
  hookrtc();
  mainloop();
}

int entry() {
  start();
}

}  // namespace modshow
