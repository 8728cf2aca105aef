// Scratch directories and whole-file reads for the host tests.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vpc::host::testing {

inline std::filesystem::path process_dir() {
  return std::filesystem::temp_directory_path() / ("vpc_host_test_" + std::to_string(::getpid()));
}

// Removes this process's scratch directories when the test program ends.
inline struct ScratchCleanup {
  ~ScratchCleanup() {
    std::error_code ec;
    std::filesystem::remove_all(process_dir(), ec);
  }
} scratch_cleanup;

// An empty directory under the system's temporary directory, unique to this test process.
inline std::filesystem::path temp_dir(const std::string& name) {
  const auto d = process_dir() / name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Every entry below `dir`: its path, and a file's contents, a link's target, "dir" or "fifo".
inline std::vector<std::pair<std::string, std::string>> tree(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      entries.emplace_back(name, "-> " + std::filesystem::read_symlink(e.path()).string());
    } else if (e.is_directory()) {
      entries.emplace_back(name, "dir");
    } else if (e.is_fifo()) {
      entries.emplace_back(name, "fifo");
    } else {
      entries.emplace_back(name, slurp(e.path()));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace vpc::host::testing
