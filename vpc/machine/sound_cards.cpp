/*
 * Turns the "card" setting into a CardProfile, then into DOS environment variables and devices.
 * parse_card() starts from the card's defaults and overrides each key=value after checking it;
 * add_card_environment() and install_sound_devices() read the filled values with at(), relying on
 * every key of that card being present.
 */
#include "vpc/machine/sound_cards.h"

#include <cstdio>
#include <cstdlib>

#include "vpc/devices/gus.h"
#include "vpc/devices/lpt_dac.h"
#include "vpc/devices/sb_dsp.h"
#include "vpc/devices/speaker.h"
#include "vpc/machine/machine.h"

namespace vpc {

namespace {

// The keys of defaults are also the only settings the card accepts.
struct Known {
  const char* name;
  std::map<std::string, unsigned> defaults;
};

const std::vector<Known>& known_cards() {
  static const std::vector<Known> cards = {
      {"none", {}},
      {"speaker", {}},
      {"dac", {{"port", 0x378}, {"lpt", 1}}},
      {"gus", {{"port", 0x240}, {"irq", 11}, {"dma", 1}, {"dram", 1024}}},
      {"sb", {{"port", 0x220}, {"irq", 7}, {"dma", 1}, {"dsp", 201}}},
      {"sbpro", {{"port", 0x220}, {"irq", 5}, {"dma", 1}, {"dsp", 302}}},
  };
  return cards;
}

bool valid(const std::string& key, unsigned v) {
  // Ports must lie from 0x100 to 0xFFF0; other keys take only the listed values, so "irq=9" or
  // "dram=2048" fails.
  if (key == "port") return v >= 0x100 && v <= 0xFFF0;
  if (key == "lpt") return v <= 3;
  if (key == "irq") return v == 2 || v == 3 || v == 5 || v == 7 || v == 10 || v == 11 || v == 12 || v == 15;
  if (key == "dma") return v <= 3;
  if (key == "dram") return v == 256 || v == 512 || v == 768 || v == 1024;
  if (key == "dsp") return v == 201 || v == 302;
  return false;
}

std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

}  // namespace

bool parse_card(const std::string& setting, CardProfile* out, std::string* error) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = setting.find(',', start);
    // Example: "sb,irq=5" gives {"sb", "irq=5"}; "" gives {""}; a trailing comma gives an empty
    // last part, rejected below.
    parts.push_back(setting.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const std::string name = parts[0].empty() ? "none" : parts[0];
  const Known* card = nullptr;
  // Names are distinct, so the last match is the only one.
  for (const Known& k : known_cards())
    if (name == k.name) card = &k;
  if (!card) {
    *error = "unknown card '" + name + "' (none, speaker, dac, gus, sb, sbpro)";
    return false;
  }
  CardProfile p;
  p.name = name;
  p.values = card->defaults;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // "dma" with no '=' gives key "dma" and an empty text, rejected below as needing a value.
    const std::size_t eq = parts[i].find('=');
    const std::string key = parts[i].substr(0, eq);
    const std::string text = eq == std::string::npos ? "" : parts[i].substr(eq + 1);
    if (parts[i].empty()) {
      *error = "card " + name + ": an empty setting after a comma (settings are key=value)";
      return false;
    }
    if (key.empty()) {
      *error = "card " + name + ": the setting '" + parts[i] + "' has no name (settings are key=value)";
      return false;
    }
    // Example: "speaker,port=378" gives "card speaker takes no settings, not 'port'"; for gus the
    // list reads "dma, dram, irq, port", in the map's order.
    if (!p.values.count(key)) {
      std::string known;
      for (const auto& [k, v] : p.values) known += (known.empty() ? "" : ", ") + k;
      *error = known.empty() ? "card " + name + " takes no settings, not '" + key + "'"
                             : "card " + name + " has no setting '" + key + "' (its settings: " + known + ")";
      return false;
    }
    if (text.empty()) {
      *error = "card " + name + ": the setting '" + key + "' needs a value (" + key + (key == "port" ? "=HEX)" : "=N)");
      return false;
    }
    char* end = nullptr;
    // Ports read as hexadecimal ("330" is 0x330), other keys as decimal; trailing text such as
    // "5x" stops *end short and is rejected.
    const unsigned long v = std::strtoul(text.c_str(), &end, key == "port" ? 16 : 10);
    // Values above 0xFFFF are rejected before the cast could cut them short.
    if (*end != '\0' || v > 0xFFFF || !valid(key, static_cast<unsigned>(v))) {
      *error = "card " + name + ": bad value '" + text + "' for " + key;
      return false;
    }
    p.values[key] = static_cast<unsigned>(v);
  }
  *out = p;
  return true;
}

void add_card_environment(const CardProfile& card,
                          std::vector<std::pair<std::string, std::string>>& env) {
  // A name already in env is left with its value.
  auto add = [&env](const std::string& name, const std::string& value) {
    for (const auto& [n, v] : env)
      if (n == name) return;
    env.emplace_back(name, value);
  };
  const auto& v = card.values;
  if (card.name == "dac") {
    // The default dac gives "DAC=378"; the default gus gives ULTRASND "240,1,1,11,11".
    add("DAC", hex(v.at("port")));
  } else if (card.name == "gus") {
    // ULTRASND=port,playback DMA,record DMA,GF1 IRQ,MIDI IRQ
    add("ULTRASND", hex(v.at("port")) + "," + std::to_string(v.at("dma")) + "," +
                        std::to_string(v.at("dma")) + "," + std::to_string(v.at("irq")) + "," +
                        std::to_string(v.at("irq")));
  } else if (card.name == "sb" || card.name == "sbpro") {
    // Defaults give "A220 I7 D1 T3" for sb and "A220 I5 D1 T4" for sbpro.
    add("BLASTER", "A" + hex(v.at("port")) + " I" + std::to_string(v.at("irq")) + " D" +
                       std::to_string(v.at("dma")) + " T" + (card.name == "sb" ? "3" : "4"));
  }
}

void install_sound_devices(Machine& m, const CardProfile& card) {
  // The speaker is added whatever the card.
  m.add_device<Speaker>();
  if (card.name == "dac") {
    m.add_device<LptDac>(static_cast<std::uint16_t>(card.values.at("port")),
                         static_cast<int>(card.values.at("lpt")));
  }
  const auto& v = card.values;
  if (card.name == "gus") {
    m.add_device<Gf1>(static_cast<std::uint16_t>(v.at("port")), v.at("dram"));
  } else if (card.name == "sb" || card.name == "sbpro") {
    m.add_device<SoundBlaster>(static_cast<std::uint16_t>(v.at("port")),
                               static_cast<int>(v.at("irq")), static_cast<int>(v.at("dma")),
                               v.at("dsp"));
  }
}

}  // namespace vpc
