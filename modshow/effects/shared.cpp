/*
 * Holds the effect parts' shared block addresses and the saved video mode and page, loads the
 * light table, wraps the BIOS video calls and the DAC write, and zeroes all of this through
 * reset_effect_state.
 */
#include "modshow/effects/shared.h"

#include "modshow/effects/reset.h"
#include "modshow/kernel/services.h"
#include "vpc/pc.h"

namespace modshow {

std::uint32_t scrbuff = 0;
std::uint32_t scrbuffptrp = 0;
std::uint32_t scrbuffsegp = 0;
std::uint32_t merclighttabptr = 0;
std::uint32_t multableptr = 0;
std::uint32_t multableseg = 0;
std::uint32_t drop1ptr = 0;

namespace {
std::uint8_t saved_mode = 0;
std::uint8_t saved_page = 0;
}  // namespace

void alloc_merclighttab() {
  // The zero check lets several inits share one block; after reset_effect_state zeroes the
  // pointer, the next call allocates again.
  if (merclighttabptr == 0) merclighttabptr = getmem_or_die(kLighttabBytes);
}

void loadlighttab() {
  alloc_merclighttab();
  const std::uint32_t h = openfile("LIGHTTAB.DAT");
  readfile(h, merclighttabptr, kLighttabBytes);
  closefile(h);
}

std::span<std::uint8_t> merclighttab() { return vpc::mem(merclighttabptr, kLighttabBytes); }

std::span<const std::uint8_t> multable() { return vpc::mem(multableptr, kMultableBytes); }

void set_video_mode(std::uint8_t mode) {
  vpc::Regs r;
  r.set_ax(mode);
  vpc::int86(0x10, r);
}

void save_video_state() {
  vpc::Regs r;
  r.set_ah(0x0F);
  vpc::int86(0x10, r);
  // BIOS function 0Fh returns the current mode in AL and the active display page in BH.
  saved_mode = r.al();
  saved_page = r.bh();
}

void restore_video_state() {
  set_video_mode(saved_mode);
  vpc::Regs r;
  r.set_ah(0x05);
  // Function 05h selects the kept display page once the mode is back.
  r.set_al(saved_page);
  vpc::int86(0x10, r);
}

void write_dac(std::span<const std::uint8_t> palette) {
  // Port 3C8h sets the DAC's start index; each 3C9h write then steps through red, green and blue
  // of successive entries.
  vpc::outp(0x3C8, 0);
  for (const std::uint8_t v : palette) vpc::outp(0x3C9, v);
}

void reset_effect_state() {
  scrbuff = scrbuffptrp = scrbuffsegp = 0;
  merclighttabptr = 0;
  multableptr = multableseg = 0;
  drop1ptr = 0;
  saved_mode = saved_page = 0;
  reset_fader();
  reset_merc();
  reset_lens();
  reset_pictures();
  reset_gouraud();
  reset_vecplot();
  reset_hex();
  reset_hexfire();
  reset_voxel();
}

}  // namespace modshow
