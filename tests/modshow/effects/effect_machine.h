// A machine for the effect parts' tests: the show's data directory, the program state back at
// its start values, mode 13h, and the shared tables made by the inits that make them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "modshow/effects/shared.h"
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
  vpc::Machine m{effect_config()};
  EffectMachine() {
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

}  // namespace modshow::testing
