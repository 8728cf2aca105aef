// Reads a tool's input file whole, checked as the shows check their data files: a regular file
// (not a directory, a fifo or a device, which could block or never end) of bounded size.
#pragma once
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <fstream>
#include <optional>
#include <vector>

namespace tools {

// Far more than any module the machine's 16 MB of extended memory could hold.
constexpr std::uint64_t kMaxModuleBytes = 64u << 20;

// The bytes of `path`, or nullopt after one line on stderr ("TOOL: PATH: why").
inline std::optional<std::vector<std::uint8_t>> read_module_file(const char* tool, const char* path) {
  const auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, path, why.c_str());
    return std::nullopt;
  };
  struct stat st {};
  if (::stat(path, &st) != 0) return refuse(std::string("cannot open: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return refuse("is a directory, not a module file");
  if (!S_ISREG(st.st_mode)) return refuse("is not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxModuleBytes) return refuse("is larger than 64 MB, too large for a module");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("cannot open the file");  // unreadable (permissions)
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(st.st_size));
  in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  // A file that shrank while it was read ends early; one that grew is read to its first size.
  buf.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return refuse("cannot read the file");
  return buf;
}

}  // namespace tools
