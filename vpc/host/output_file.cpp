#include "vpc/host/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "vpc/host/frame_names.h"
#include "vpc/host/signals.h"

namespace vpc::host {

namespace {
// How often a wait for a fifo's reader looks again, and asks whether to give up.
constexpr long kReaderPollNs = 20'000'000;
// How long a write to a stream waits for its reader before it looks whether a stop was asked.
constexpr int kStopCheckMs = 50;

// The name the open file has now, with every link resolved ("" when the system cannot tell).
std::string real_path(int fd) {
  char buf[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}  // namespace

bool name_leads_to(const std::string& path, int fd) {
  struct stat named {}, open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && same_inode(named, open);
}

bool lock_is_held_elsewhere(int fd, bool shared) {
  while (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Any other failure is a file system without locks: there is nothing to keep.
    return errno == EWOULDBLOCK;
  }
  return false;
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::fail(const char* what, int err) {
  if (error_.empty()) error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(err);
  return false;
}

bool OutputFile::claim(const std::string& path, const ReaderWait& wait) {
  close();
  path_ = path;
  error_.clear();
  written_ = 0;
  regular_ = lockable_ = rewritable_ = created_ = started_ = cut_ = false;
  created_path_.clear();
  // Without O_NONBLOCK, opening a fifo that has no reader blocks in open() with no way out; with
  // it, the open fails at once (ENXIO) and the wait below can be said and given up.
  // O_NOCTTY: a terminal named as an output never becomes the run's controlling terminal.
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  bool said = false;
  for (;;) {
    // A file this run creates is known to be its own: a refused run takes it away again.
    fd_ = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd_ >= 0) {
      created_ = true;
      created_path_ = path;
      break;
    }
    int err = errno;
    if (err == EEXIST) {
      fd_ = ::open(path.c_str(), kFlags);
      if (fd_ >= 0) break;
      err = errno;
      if (err == ENOENT && ::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link whose target is not there yet: opening the name creates the target.
        fd_ = ::open(path.c_str(), kFlags | O_CREAT, 0666);
        if (fd_ >= 0) {
          created_ = true;
          created_path_ = real_path(fd_);
          break;
        }
        err = errno;
      } else if (err == ENOENT) {
        continue;  // removed in between: created after all
      }
    }
    if (err == EINTR) continue;
    struct stat st {};
    if (err != ENXIO || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return fail("create", err);
    if (wait.give_up && wait.give_up()) return false;
    if (!said && wait.waiting) wait.waiting("waiting for a reader on " + path);
    said = true;
    const timespec pause{0, kReaderPollNs};
    ::nanosleep(&pause, nullptr);
  }
  return learn_type();
}

bool OutputFile::learn_type() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    close();
    return fail("create", err);
  }
  regular_ = S_ISREG(st.st_mode);
  lockable_ = regular_ || S_ISFIFO(st.st_mode);
  rewritable_ = regular_ || S_ISBLK(st.st_mode);
  // A stream keeps O_NONBLOCK: its writes wait for the reader in poll() (put()), where a stop
  // signal is seen. The description is this open's own (opening /dev/stdout or /dev/fd/N of a
  // pipe or a terminal makes a new one), so no other process's writes change.
  if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0 && rewritable_) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

OutputFile::Lock OutputFile::refuse(const std::string& why) {
  if (error_.empty()) error_ = why;
  // Not taken away even when this run created it: the process holding the lock has it open.
  created_ = false;
  close();
  return Lock::kRefused;
}

OutputFile::Lock OutputFile::lock(bool own_frame_index) {
  if (fd_ < 0) return Lock::kRefused;
  if (!lockable_) return Lock::kTaken;
  if (regular_ && !own_frame_index && !hold_frame_directory()) return Lock::kRefused;
  if (lock_is_held_elsewhere(fd_)) return refuse(path_ + " is in use by another process");
  if (name_leads_to(path_, fd_)) return Lock::kTaken;
  // The file opened is no longer under the name: its name is not this run's to take away.
  created_ = false;
  close();
  return Lock::kMoved;
}

bool OutputFile::hold_frame_directory() {
  const std::filesystem::path where = real_path(fd_);
  if (!is_frame_directory_name(where.filename().string())) return true;
  directory_fd_ = ::open(where.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0) return true;  // the directory is gone: the name is checked next
  if (!lock_is_held_elsewhere(directory_fd_, true)) return true;
  if (error_.empty())
    error_ = path_ + " is a name of the frame directory " + where.parent_path().string() +
             ", which is in use by another process";
  return false;
}

bool OutputFile::start() {
  if (fd_ < 0) return false;
  written_ = 0;
  started_ = !regular_ || truncate(0);
  return started_;
}

bool OutputFile::create_new(int dir_fd, const std::string& name, const std::string& path) {
  close();
  path_ = path;
  error_.clear();
  written_ = 0;
  created_ = cut_ = false;
  created_path_.clear();
  started_ = true;  // new and empty
  do {
    fd_ = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return fail("create", errno);
  created_ = true;
  return learn_type();
}

bool OutputFile::write(std::string_view bytes) { return put(bytes, nullptr); }

bool OutputFile::write_whole(std::string_view bytes) {
  const std::uint64_t before = written_;
  if (put(bytes, nullptr)) return true;
  // The next write goes where the cut bytes began.
  if (regular_ && fd_ >= 0 && truncate(static_cast<off_t>(before)) &&
      ::lseek(fd_, static_cast<off_t>(before), SEEK_SET) >= 0)
    written_ = before;
  return false;
}

bool OutputFile::write_at(std::string_view bytes, off_t offset) { return put(bytes, &offset); }

bool OutputFile::put(std::string_view bytes, off_t* offset) {
  if (fd_ < 0) return cut_ || (error_.empty() ? fail("write", EBADF) : false);
  std::optional<Clock::time_point> give_up_at;  // once a stop is asked and the reader stalls
  while (!bytes.empty()) {
    const ssize_t n = offset ? ::pwrite(fd_, bytes.data(), bytes.size(), *offset)
                             : ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !rewritable_) {
      if (wait_for_reader(give_up_at)) continue;
      // The reader has taken nothing for the grace since the stop: the stream keeps what
      // reached it and the run ends without it. Not a failed write: the stop ended the run.
      ::close(fd_);
      fd_ = -1;
      cut_ = true;
      return true;
    }
    if (n <= 0) return fail("write", n < 0 ? errno : ENOSPC);
    give_up_at.reset();
    if (offset)
      *offset += n;
    else
      written_ += static_cast<std::uint64_t>(n);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputFile::wait_for_reader(std::optional<Clock::time_point>& give_up_at) const {
  // Without a stop the wait is as long as the reader likes; the bounded poll closes the gap in
  // which a signal lands between the look at stop_asked() and the poll.
  int timeout_ms = kStopCheckMs;
  if (stop_asked()) {
    const Clock::time_point now = Clock::now();
    if (!give_up_at) give_up_at = now + kStalledGrace;
    if (now >= *give_up_at) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*give_up_at - now).count();
    timeout_ms = static_cast<int>(std::min<std::int64_t>(left, kStopCheckMs));
  }
  // Room for the bytes, an interruption or the time up: the write is tried again either way.
  pollfd p{fd_, POLLOUT, 0};
  ::poll(&p, 1, timeout_ms);
  return true;
}

bool OutputFile::truncate(off_t size) {
  if (fd_ < 0) return false;
  while (::ftruncate(fd_, size) != 0)
    if (errno != EINTR) return fail("write", errno);
  return true;
}

bool OutputFile::close() {
  if (directory_fd_ >= 0) ::close(directory_fd_);
  directory_fd_ = -1;
  if (fd_ < 0) return error_.empty();
  // Linux releases the descriptor even when close() is interrupted: it is never retried.
  const int r = ::close(fd_);
  fd_ = -1;
  if (r != 0 && errno != EINTR) return fail("write", errno);
  return error_.empty();
}

bool OutputFile::same_file_as(int fd) const {
  struct stat mine {}, theirs {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(fd, &theirs) == 0 && same_inode(mine, theirs);
}

bool is_null_device(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

bool OutputFile::is_null_device() const {
  struct stat mine {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && host::is_null_device(mine);
}

void OutputFile::remove() {
  struct stat named {}, open {};
  if (created_ && fd_ >= 0 && !created_path_.empty() && ::lstat(created_path_.c_str(), &named) == 0 &&
      ::fstat(fd_, &open) == 0 && same_inode(named, open))
    ::unlink(created_path_.c_str());
  created_ = false;
  close();
}

}  // namespace vpc::host
