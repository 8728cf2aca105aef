// The sound devices' drivers and the operation table that reaches them: each device's column
// (its driver's operations) with the detection's environment and probe operations.
#pragma once
#include "modshow/player/dac.h"

namespace modshow {

class Player;

// The drivers' state for one run of the music. The Gravis UltraSound and Sound Blaster drivers
// join here.
struct sounddevices {
  dacdriver dac;
};

// Fills the player's operation table: every device's column, on the drivers in `s`.
void plugdevices(Player& p, sounddevices& s);

}  // namespace modshow
