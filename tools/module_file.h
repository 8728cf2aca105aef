// What the trace tools share on their input: their command line (one module FILE, the tool's
// own options with a value each, --help) and the reading of the FILE whole, checked as the shows
// check their data files: a regular file (not a directory, a fifo or a device, which could block
// or never end) of bounded size. Whatever is wrong is said in one line on stderr and ends the
// tool with status 2.
#pragma once
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vpc/core/event_log.h"

namespace tools {

// The status for a bad command line or a file that is not a playable module.
constexpr int kBadInput = 2;

struct CommandLine {
  const char* tool;
  const char* synopsis;  // what follows the tool's name in the usage line
  const char* help;      // the rest of the --help text
  std::vector<std::string_view> valued;  // the tool's options, each followed by its value
};

// A name (a file, an argument) as a message writes it: as a field of the shows' event log, so
// that no line break or carriage return in a file name splits the message's one line or
// rewrites it on a terminal.
inline std::string as_field(std::string_view name) { return vpc::EventLog::field(name); }

// The one line for a standard output that did not take what was written to it (`err`, an errno:
// a full device, a file size limit, a closed pipe where SIGPIPE is ignored); returns kBadInput.
inline int unwritable_stdout(const char* tool, int err) {
  std::fprintf(stderr, "%s: cannot write the standard output: %s\n", tool, std::strerror(err));
  return kBadInput;
}

// Parses argv into the module file and the values of the tool's options (the tool calls it
// first of all). Returns -1 to go on,
// else the status to end with: 0 after --help (the usage on stdout), kBadInput after one line on
// stderr, for a bad command line or a usage that did not all reach the standard output (as the
// shows' --help: a full device; a closed pipe ends the tool by SIGPIPE unless it is ignored).
inline int parse_command_line(const CommandLine& cl, int argc, char** argv, std::string& file,
                              std::map<std::string, std::string, std::less<>>& values) {
  // Ignores SIGXFSZ before the tool writes its first byte, as the shows do: a write past the file
  // size limit (`ulimit -f`), of the trace, the help or a message, then fails with EFBIG where
  // the signal would end the tool without a word; the trace and the help say so and end with 2.
  std::signal(SIGXFSZ, SIG_IGN);
  const auto bad = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s (usage: %s %s; --help says more)\n", cl.tool, as_field(why).c_str(), cl.tool,
                 cl.synopsis);
    return kBadInput;
  };
  // --help wins over anything else on the line.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help") {
      const std::string text = std::string("usage: ") + cl.tool + " " + cl.synopsis + "\n" + cl.help;
      errno = 0;
      if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return unwritable_stdout(cl.tool, errno != 0 ? errno : EIO);
      return 0;
    }
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-') {
      bool known = false;
      for (const std::string_view v : cl.valued) known = known || arg == v;
      if (!known) return bad("unknown option '" + std::string(arg) + "'");
      if (i + 1 >= argc) return bad("option " + std::string(arg) + " needs a value");
      values[std::string(arg)] = argv[++i];
      continue;
    }
    if (have_file) return bad("one module file only, not also '" + std::string(arg) + "'");
    file = arg;
    have_file = true;
  }
  if (!have_file) return bad("no module file given");
  return -1;
}

// One line for a file that was read but cannot be played; returns kBadInput.
inline int not_playable(const char* tool, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "%s: %s: not a playable module: %s\n", tool, as_field(path).c_str(), why.c_str());
  return kBadInput;
}

// Far more than any module the machine's 16 MB of extended memory could hold.
constexpr std::uint64_t kMaxModuleBytes = 64u << 20;

// The bytes of `path`, or nullopt after one line on stderr ("TOOL: PATH: why", PATH as_field).
inline std::optional<std::vector<std::uint8_t>> read_module_file(const char* tool, const char* path) {
  const auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, as_field(path).c_str(), why.c_str());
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
