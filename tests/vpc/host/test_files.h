// Scratch directories and whole-file reads for the host tests.
#pragma once
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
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

// Waits until `done` holds, looking every few milliseconds: a minute at the most, which only a
// program that hangs takes on however loaded a machine. Returns whether it holds.
inline bool eventually(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

#ifdef SHOWS_BINARY_DIR
// Runs build/<program> in `dir` with the arguments and the redirections of its streams (shell
// fragments). Returns the exit status, or -1 when it ended by a signal.
inline int run_in(const std::filesystem::path& dir, const std::string& program, const std::string& args,
                  const std::string& streams) {
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(SHOWS_BINARY_DIR) + "/" + program + "' " +
                          args + " " + streams;
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

// What with_bind_mount() returns where the system allows no mount namespace or bind mount.
inline constexpr int kNoBindMount = 77;

// Runs `body` in a child process with a mount namespace of its own, in which the directory
// `from` is mounted at `to` too (a bind mount), so that the mount never outlives the test.
// Returns the child's exit status: what `body` returned, or kNoBindMount.
inline int with_bind_mount(const std::filesystem::path& from, const std::filesystem::path& to,
                           const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
      ::_exit(kNoBindMount);
    ::_exit(body());
  }
  int raw = 0;
  if (::waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw)) return -1;
  return WEXITSTATUS(raw);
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
