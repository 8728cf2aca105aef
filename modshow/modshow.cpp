// modshow: the program shell. Its own options: --card NAME (the machine's sound card) and
// --env NAME=VALUE (DOS environment variables; repeatable, a later one replaces an earlier
// one of the same name).
#include <string>
#include <string_view>

#include "modshow/kernel/start.h"
#include "vpc/host/program.h"
#include "vpc/machine/sound_cards.h"

namespace {

std::string set_card(std::string_view value, vpc::MachineConfig& cfg) {
  if (value.empty()) return "--card needs a card name";
  vpc::CardProfile card;
  std::string error;
  if (!vpc::parse_card(std::string(value), &card, &error)) return "--card: " + error;
  cfg.settings["card"] = std::string(value);
  return "";
}

std::string add_env(std::string_view value, vpc::MachineConfig& cfg) {
  const std::size_t eq = value.find('=');
  if (eq == std::string_view::npos || eq == 0)
    return "--env wants NAME=VALUE, not '" + std::string(value) + "'";
  const std::string name(value.substr(0, eq));
  if (name.find_first_of(" \t") != std::string::npos)
    return "--env name '" + name + "' contains a blank";
  for (auto& [n, v] : cfg.environment) {
    if (n == name) {
      v = std::string(value.substr(eq + 1));
      return "";
    }
  }
  cfg.environment.emplace_back(name, std::string(value.substr(eq + 1)));
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const vpc::host::ProgramInfo info{
      "modshow",
      "0.1.0",
      "modshow",
      &modshow::entry,
      {{"--card", "NAME[,key=value...]",
        "the machine's sound card: none (the default; the music comes from the PC speaker), speaker, dac, gus, "
        "sb or sbpro",
        &set_card},
       {"--env", "NAME=VALUE", "a DOS environment variable (repeatable; 32 KB in all)", &add_env}},
  };
  return vpc::host::run_program(argc, argv, info);
}
