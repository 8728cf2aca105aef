// A scratch directory of the process's own under the temporary directory, holding one file, for
// a reader that takes files only from a directory. It is meant to live only until that reader
// has read the file: remove() takes both away, as the destructor does on any return or
// exception. A stop signal (SIGINT, SIGTERM, SIGHUP) or SIGPIPE would end the process without
// destructors, so while the directory exists these signals are caught: the handler removes the
// file and the directory with async-signal-safe calls only, on paths prepared beforehand, and
// ends the process by the same signal with its default action, as it would have ended anyway.
// A signal the process was started with ignored stays ignored (a background job's SIGINT,
// nohup's SIGHUP, a parent's ignored SIGPIPE). One scratch directory at a time per process.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace tools {

namespace scratch_detail {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// What the handler removes; an empty path is nothing to remove. Changed only while the signals
// are blocked, so that the handler never sees half a path.
inline char g_dir[PATH_MAX];
inline char g_file[PATH_MAX];

inline void remove_and_end(int sig) {
  if (g_file[0]) ::unlink(g_file);
  if (g_dir[0]) ::rmdir(g_dir);
  ::signal(sig, SIG_DFL);
  // Pending until the handler returns, then delivered with the default action.
  ::raise(sig);
}

inline sigset_t signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace scratch_detail

class ScratchDir {
 public:
  ScratchDir() = default;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() { remove(); }

  // Creates the directory PREFIX.XXXXXX under parent(): 0, or the errno saying why not.
  int create(const char* prefix) {
    using namespace scratch_detail;
    // PARENT/PREFIX.XXXXXX/NAME must fit the handler's fixed buffers.
    if (parent_.size() + std::strlen(prefix) + kMaxFileName + 10 > sizeof g_dir) return ENAMETOOLONG;
    struct sigaction sa {};
    sa.sa_handler = &remove_and_end;
    sa.sa_mask = signal_set();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      caught_[i] = sigaction(kSignals[i], nullptr, &old_[i]) == 0 && old_[i].sa_handler != SIG_IGN &&
                   sigaction(kSignals[i], &sa, nullptr) == 0;
    }
    active_ = true;
    // Blocked while mkdtemp fills in the name: the directory exists only once the name is whole.
    const Blocked blocked;
    const std::string templ = parent_ + "/" + prefix + ".XXXXXX";
    std::memcpy(g_dir, templ.c_str(), templ.size() + 1);
    if (::mkdtemp(g_dir) == nullptr) {
      const int err = errno;
      g_dir[0] = 0;
      return err;
    }
    return 0;
  }

  // Writes `bytes` into the directory as the file `name`: 0, or the errno saying why not (what
  // was written of it is removed with the directory).
  int write(const char* name, std::span<const std::uint8_t> bytes) {
    using namespace scratch_detail;
    if (std::strlen(name) > kMaxFileName) return ENAMETOOLONG;
    {
      const Blocked blocked;
      const std::string path = std::string(g_dir) + "/" + name;
      std::memcpy(g_file, path.c_str(), path.size() + 1);
    }
    const int fd = ::open(g_file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int err = n < 0 ? errno : EIO;
        ::close(fd);
        return err;
      }
      done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : errno;
  }

  // Removes the file and the directory, and gives the signals back their actions; a signal that
  // came meanwhile then takes its course.
  void remove() {
    using namespace scratch_detail;
    if (!active_) return;
    {
      const Blocked blocked;
      if (g_file[0]) ::unlink(g_file);
      if (g_dir[0]) ::rmdir(g_dir);
      g_file[0] = g_dir[0] = 0;
      for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (caught_[i]) sigaction(kSignals[i], &old_[i], nullptr);
    }
    active_ = false;
  }

  // Where the directory is made: $TMPDIR, else the first of $TMP, $TEMP, $TEMPDIR that is set,
  // else /tmp.
  const std::string& parent() const { return parent_; }
  const char* path() const { return scratch_detail::g_dir; }

 private:
  static constexpr std::size_t kMaxFileName = 64;

  // The signals blocked for the lifetime of the object.
  class Blocked {
   public:
    Blocked() {
      const sigset_t set = scratch_detail::signal_set();
      sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~Blocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;

   private:
    sigset_t old_;
  };

  static std::string temporary_directory() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
      if (const char* dir = std::getenv(name); dir && *dir) return dir;
    return "/tmp";
  }

  std::string parent_ = temporary_directory();
  bool active_ = false;
  bool caught_[std::size(scratch_detail::kSignals)] = {};
  struct sigaction old_[std::size(scratch_detail::kSignals)] = {};
};

}  // namespace tools
