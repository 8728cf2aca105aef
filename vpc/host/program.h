// What a program shell tells the host layer about its program: names, entry point and the
// options of its own that it stores into the machine's configuration.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "vpc/machine/config.h"

namespace vpc::host {

// One program-specific option ("--setup auto|ask"); every such option takes a value.
struct ExtraOption {
  const char* name;        // "--setup"
  const char* value_name;  // "auto|ask", shown in the help text
  const char* help;
  // Stores the value into the configuration; returns "" when the value is good, or the
  // message explaining what is wrong with it.
  std::string (*apply)(std::string_view value, MachineConfig& cfg);
};

struct ProgramInfo {
  const char* name;       // "xmshow"
  const char* version;    // "0.1.0"
  // The default data directory is data/<data_name> beside the program; nullptr for a program
  // that reads no files.
  const char* data_name;
  int (*entry)();         // the program's own entry point; its return value is the exit status
  std::vector<ExtraOption> options;
};

// Status for bad command lines and for output files that cannot be written.
constexpr int kUsageStatus = 2;

// Parses the options, builds the machine, runs the entry point on the chosen host and returns
// the program's exit status.
int run_program(int argc, char** argv, const ProgramInfo& info);

}  // namespace vpc::host
