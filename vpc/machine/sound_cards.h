// The machine's sound hardware from its profile. The setting "card" reads
// NAME[,key=value...]: none, speaker, dac (port=378 lpt=1, lpt=0 for a port the BIOS does not
// list), gus (port=240 irq=11 dma=1 dram=1024), sb (port=220 irq=7 dma=1 dsp=201),
// sbpro (port=220 irq=5 dma=1 dsp=302). Numbers are hexadecimal for ports, decimal otherwise.
// The PC speaker is part of every machine.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vpc {

class Machine;

struct CardProfile {
  std::string name = "none";
  std::map<std::string, unsigned> values;  // with every default filled in
};

// Parses a "card" setting; on a bad value returns false with a one-line reason in *error.
bool parse_card(const std::string& setting, CardProfile* out, std::string* error);

// The DOS environment a user of that card has (ULTRASND, BLASTER, DAC), for the names that
// `env` does not set already.
void add_card_environment(const CardProfile& card,
                          std::vector<std::pair<std::string, std::string>>& env);

// Installs the card (and the speaker) on a machine whose profile was checked by parse_card.
void install_sound_devices(Machine& m, const CardProfile& card);

}  // namespace vpc
