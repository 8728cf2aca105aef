// The sound devices' drivers and the operation table that reaches them: each device's column
// (its driver's operations) with the detection's environment and probe operations.
#pragma once
#include "modshow/player/dac.h"
#include "modshow/player/gus_card.h"
#include "modshow/player/sb_card.h"

namespace modshow {

class Player;

// The drivers' state for one run of the music.
struct sounddevices {
  dacdriver dac;
  gusdriver gus;
  sbdriver sb;  // the Sound Blaster and the Sound Blaster Pro
};

// Fills the player's operation table: every device's column, on the drivers in `s`.
void plugdevices(Player& p, sounddevices& s);

}  // namespace modshow
