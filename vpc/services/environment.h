// The program's start-up block (the DOS program segment prefix, PSP) and its environment
// block, built once when the machine starts, in conventional memory just below the DOS arena.
//
// The environment block holds the "NAME=VALUE" strings of MachineConfig::environment in order,
// each ended by a NUL, then one more NUL, the word 0001h and the program's path (the setting
// "program", default "C:\PROGRAM.EXE") ended by a NUL. The PSP starts with INT 20h, holds the
// top of conventional memory (segment) at 02h, an empty command tail at 80h and, as under a DOS
// extender, the environment block's selector (not its segment) in the word at 2Ch.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vpc {

class Memory;
struct MachineConfig;

struct ProcessBlocks {
  std::uint16_t psp_segment = 0;
  std::uint16_t psp_selector = 0;  // base psp_segment*16, limit FFh
  std::uint16_t env_segment = 0;
  std::uint16_t env_selector = 0;  // base env_segment*16, limit: the block's paragraphs
  std::string error;               // why the blocks could not be built; empty when they were
};

constexpr std::uint32_t kPspSize = 0x100;
constexpr std::uint32_t kPspEnvironment = 0x2C;  // word: the environment block's selector
constexpr std::uint32_t kMaxEnvironment = 32768;  // DOS's limit for an environment block

// The bytes of the environment block, or an empty vector with *error set.
std::vector<std::uint8_t> environment_block(
    const std::vector<std::pair<std::string, std::string>>& vars, const std::string& program,
    std::string* error);

// Why the environment block of `cfg` cannot be built ("" when it can), for a check before the
// machine starts.
std::string environment_error(const MachineConfig& cfg);

// Builds the environment block and the PSP in `mem`: below the DOS arena when there is room,
// otherwise in the arena's first block. Never throws; a failure is reported in `error`.
ProcessBlocks build_process_blocks(Memory& mem, const MachineConfig& cfg);

// The PSP selector of the program on the current machine, as the extender hands it over in ES
// at the entry point. Faults when the blocks could not be built.
std::uint16_t psp_selector();

}  // namespace vpc
