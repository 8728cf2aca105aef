// xmshow: the program shell. Its own option: --setup auto|ask, how the sound kit's set-up
// screen chooses the sound device.
#include <string>
#include <string_view>

#include "vpc/host/program.h"
#include "xmshow/show/entry.h"

namespace {

std::string set_setup(std::string_view value, vpc::MachineConfig& cfg) {
  if (value != "auto" && value != "ask") return "--setup wants auto or ask, not '" + std::string(value) + "'";
  cfg.settings["setup"] = std::string(value);
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const vpc::host::ProgramInfo info{
      "xmshow",
      "0.1.0",
      "xmshow",
      &xmshow::main,
      {{"--setup", "auto|ask", "sound set-up screen on the machine's text screen, or its defaults at once (default: ask in the window or with --keys)",
        &set_setup}},
  };
  return vpc::host::run_program(argc, argv, info);
}
