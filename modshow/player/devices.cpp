/*
 * Clears the player's operation table, then fills the DAC, Gravis UltraSound and Sound Blaster
 * columns and the detection's operations.
 */
#include "modshow/player/devices.h"

#include "modshow/player/detect.h"
#include "modshow/player/player.h"

namespace modshow {

void plugdevices(Player& p, sounddevices& s) {
  p.cardops = cardtable{};
  p.cardops[kDac] = dacops(s.dac);
  pluggus(p.cardops, s.gus);
  plugsb(p.cardops, s.sb);
  plugdetection(p.cardops);
}

}  // namespace modshow
