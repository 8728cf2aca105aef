// The command line shared by both programs: data directory, host choice, run limit, outputs,
// scripted keys and window scale, plus the program's own options (ProgramInfo::options).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vpc/core/clock.h"
#include "vpc/host/keys.h"
#include "vpc/host/program.h"
#include "vpc/machine/config.h"

namespace vpc::host {

struct HostOptions {
  std::string data_dir;  // empty: data/<program> beside the executable
  bool headless = false;
  ns_t run_limit = 0;  // 0: run until the program ends
  std::string frames_dir;
  int frame_every = 1;
  std::string wav_path;
  std::string log_path;
  std::vector<ScriptedKey> keys;
  int scale = 3;
  bool help = false;
  bool version = false;
};

// Parses argv[1..]. Returns "" on success, else a one-line message (without the program name).
// Program options are applied to cfg as they are met.
std::string parse_options(int argc, char** argv, const ProgramInfo& info, HostOptions& opts,
                          MachineConfig& cfg);

// The --help text.
std::string usage(const ProgramInfo& info);

// Why a text is not a number of seconds: nothing given, not a plain decimal number (an exponent,
// a sign other than '-', spaces), more decimals than nanoseconds, below 0, above the maximum.
enum class SecondsFault { kNone, kEmpty, kNotDecimal, kTooFine, kNegative, kTooLarge };

// Parses a non-negative decimal number of seconds ("5", "0.25", ".5", "5.", "12.000000001")
// exactly into nanoseconds. `out` is set only when the result is kNone.
SecondsFault parse_seconds(std::string_view text, std::int64_t max_seconds, ns_t& out);

}  // namespace vpc::host
