// Scratch directories and whole-file reads for the host tests.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace vpc::host::testing
