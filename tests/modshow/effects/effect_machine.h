// A machine for the effect parts' tests: the show's data directory, the program state back at
// its start values, mode 13h, and the shared tables made by the inits that make them.
#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "modshow/effects/envir.h"
#include "modshow/effects/models.h"
#include "modshow/effects/shared.h"
#include "modshow/effects/voxel.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace modshow::testing {

inline vpc::MachineConfig effect_config() {
  vpc::MachineConfig cfg;
  cfg.data_dir = SHOWS_BINARY_DIR "/data/modshow";
  return cfg;
}

struct EffectMachine {
  vpc::Machine m;
  explicit EffectMachine(vpc::MachineConfig cfg = effect_config()) : m(std::move(cfg)) {
    reset_sync();
    reset_services();
    reset_effect_state();
    time.store(0);
    temptime = 0;
    vpc::sti();
    set_video_mode(0x13);
  }
  // The 64000 bytes of the mode-13h screen.
  std::vector<std::uint8_t> screen() {
    std::vector<std::uint8_t> s(64000);
    vpc::vga_read_block(s.data(), 0, 64000);
    return s;
  }
  std::array<std::uint8_t, 768> dac() const { return m.vga.dac(); }
};

// Model n of the object part as the current object (what the part copies when the object
// changes).
inline void load_model(int n) {
  const model& h = objtab[static_cast<std::size_t>(n)];
  vcount = h.vcount;
  fcount = h.fcount;
  for (int i = 0; i < vcount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    objx[k] = h.x[k], objy[k] = h.y[k], objz[k] = h.z[k];
    objnx[k] = h.nx[k], objny[k] = h.ny[k], objnz[k] = h.nz[k];
  }
  for (int i = 0; i < fcount; ++i) objfaces[static_cast<std::size_t>(i)] = h.faces[i];
}

// The voxel world's blocks (light table, landscape, projection tables) with the projection
// tables made; the light table and the landscape are left to the caller.
inline void voxel_blocks() {
  lighttabptr = getmem_or_die(kLightvoxBytes);
  landscapeptr = getmem_or_die(kLandBytes);
  div352ptr = getmem_or_die(kDiv352Bytes);
  div32ptr = getmem_or_die(kDiv32Bytes);
  makediv352();
  makediv32();
}

}  // namespace modshow::testing
