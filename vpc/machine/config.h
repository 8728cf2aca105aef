// The profile of one machine: memory, costs, data directory, DOS environment and device
// settings. The program shells fill it from the command line before the machine is built.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vpc/core/costs.h"
#include "vpc/core/memory.h"

namespace vpc {

// Everything that makes one machine differ from another.
struct MachineConfig {
  MemoryConfig memory;
  Costs costs;
  std::string data_dir = ".";  // the one directory DOS file names resolve in
  // The DOS environment block, in order (NAME, VALUE).
  std::vector<std::pair<std::string, std::string>> environment;
  // Device settings by name ("card", "dac.port", "vga.refresh_fails", ...): each device reads
  // its own keys. Ordered so that nothing depends on hash order.
  std::map<std::string, std::string> settings;

  std::string setting(const std::string& key, const std::string& fallback = "") const {
    auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
  }
};

}  // namespace vpc
