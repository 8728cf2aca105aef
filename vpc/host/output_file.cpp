#include "vpc/host/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "vpc/host/file_identity.h"
#include "vpc/host/stream_wait.h"

namespace vpc::host {

namespace {
// How often a wait for a fifo's reader looks again, and asks whether to give up.
constexpr long kReaderPollNs = 20'000'000;
// Without O_NONBLOCK, opening a fifo that has no reader blocks in open() with no way out; with
// it, the open fails at once (ENXIO) and the wait can be said and given up. O_NOCTTY: a
// terminal named as an output never becomes the run's controlling terminal.
constexpr int kOpenFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
}  // namespace

std::string creation_target(const std::string& path) {
  std::filesystem::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[4096];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) break;
    p = p.parent_path() / std::string(buf, static_cast<std::size_t>(n));  // an absolute target replaces the path
  }
  return p.string();
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::fail(const char* what, int err) {
  if (error_.empty()) error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(err);
  return false;
}

void OutputFile::reset(const std::string& path) {
  close();
  path_ = path;
  error_.clear();
  written_ = 0;
  regular_ = lockable_ = rewritable_ = locked_ = made_ = unnamed_ = started_ = cut_ = false;
  name_.clear();
}

OutputFile::Found OutputFile::open_existing(const std::string& path, const ReaderWait& wait, Fifos fifos) {
  reset(path);
  return fifos == Fifos::kLeave ? open_unless_fifo(AT_FDCWD, path, 0) : open_as_it_stands(AT_FDCWD, path, 0, wait);
}

OutputFile::Found OutputFile::open_existing_in(int dir_fd, const std::string& name, const std::string& path,
                                               const ReaderWait& wait, Fifos fifos) {
  reset(path);
  if (!keep_directory(dir_fd, name)) return Found::kFailed;
  return fifos == Fifos::kLeave ? open_unless_fifo(dir_fd_, name, O_NOFOLLOW)
                                : open_as_it_stands(dir_fd_, name, O_NOFOLLOW, wait);
}

OutputFile::Found OutputFile::open_unless_fifo(int at, const std::string& name, int flags) {
  // The look opens nothing (O_PATH): a fifo's reader sees no writer come and go, a device is not
  // started. What is then opened for writing is the very file looked at, reopened through the
  // look's descriptor, never the name again: a fifo that another process puts under the name
  // after the look is not reached (an inode's type never changes), and a name that leads
  // elsewhere since is lock()'s to find. So no fifo is ever opened here, however the name moves.
  int look;
  do {
    look = ::openat(at, name.c_str(), O_PATH | O_CLOEXEC | flags);
  } while (look < 0 && errno == EINTR);
  if (look < 0) {
    const int err = errno;
    if (err == ENOENT) return Found::kAbsent;
    if (err == ELOOP && (flags & O_NOFOLLOW) != 0) return Found::kLink;
    fail("create", err);
    return Found::kFailed;
  }
  Found found = Found::kOpened;
  struct stat st {};
  if (::fstat(look, &st) != 0) {
    fail("create", errno);
    found = Found::kFailed;
  } else if (S_ISLNK(st.st_mode)) {
    found = Found::kLink;  // O_NOFOLLOW: the look's descriptor is the link's own
  } else if (S_ISFIFO(st.st_mode)) {
    found = Found::kFifo;
  } else {
    const std::string self = "/proc/self/fd/" + std::to_string(look);
    do {
      fd_ = ::open(self.c_str(), kOpenFlags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      fail("create", errno);
      found = Found::kFailed;
    } else if (!learn_type()) {
      found = Found::kFailed;
    }
  }
  ::close(look);
  return found;
}

OutputFile::Found OutputFile::open_as_it_stands(int at, const std::string& name, int flags, const ReaderWait& wait) {
  const bool follows = (flags & O_NOFOLLOW) == 0;
  bool said = false;
  for (;;) {
    fd_ = ::openat(at, name.c_str(), kOpenFlags | flags);
    if (fd_ >= 0) break;
    const int err = errno;
    if (err == EINTR) continue;
    if (err == ENOENT) return Found::kAbsent;
    if (err == ELOOP && !follows) return Found::kLink;
    struct stat st {};
    if (err != ENXIO || ::fstatat(at, name.c_str(), &st, follows ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISFIFO(st.st_mode)) {
      fail("create", err);
      return Found::kFailed;
    }
    if (wait.give_up && wait.give_up()) return Found::kGaveUp;
    if (!said && wait.waiting) wait.waiting("waiting for a reader on " + path_);
    said = true;
    const timespec pause{0, kReaderPollNs};
    ::nanosleep(&pause, nullptr);
  }
  return learn_type() ? Found::kOpened : Found::kFailed;
}

bool OutputFile::keep_directory(int dir_fd, const std::string& name) {
  name_ = name;
  dir_fd_ = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  return dir_fd_ >= 0 || fail("create", errno);
}

bool OutputFile::make(int dir_fd, const std::string& name, const std::string& path) {
  reset(path);
  if (name.empty() || name == "." || name == "..") return fail("create", EISDIR);
  fd_ = ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  unnamed_ = fd_ >= 0;
  // A file system without unnamed files (EOPNOTSUPP; EISDIR from a kernel that predates them):
  // the file gets its name at once.
  if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR) return fail("create", errno);
  while (fd_ < 0) {
    fd_ = ::openat(dir_fd, name.c_str(), kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd_ < 0 && errno == EEXIST) return false;  // the name was taken meanwhile
    if (fd_ < 0 && errno != EINTR) return fail("create", errno);
  }
  made_ = true;
  if (!keep_directory(dir_fd, name)) {
    const std::string why = error_;
    remove();
    error_ = why;
    return false;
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
  // Not taken away even where this object made it: the process holding the lock has it open.
  const std::string keep = why;
  reset(path_);
  error_ = keep;
  return Lock::kRefused;
}

OutputFile::Lock OutputFile::lock() {
  if (fd_ < 0) return Lock::kRefused;
  if (!lockable_) return Lock::kTaken;
  if (!try_take_lock(fd_, false)) return refuse(path_ + " is in use by another process");
  locked_ = true;
  // A file with no name yet is known to be this run's alone.
  if (unnamed_ || (dir_fd_ >= 0 ? entry_is(dir_fd_, name_, fd_) : name_leads_to(path_, fd_))) return Lock::kTaken;
  // The file opened is no longer under the name: its name is not this run's to take away.
  reset(path_);
  return Lock::kMoved;
}

OutputFile::Naming OutputFile::give_name() {
  if (!unnamed_) return Naming::kNamed;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  while (::linkat(AT_FDCWD, self.c_str(), dir_fd_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    reset(path_);
    if (err == EEXIST) return Naming::kNameTaken;
    fail("create", err);
    return Naming::kFailed;
  }
  unnamed_ = false;
  // The file is written from then on through a descriptor opened by its name, so that other
  // programs (lsof, strace -P) see it under that name rather than as the deleted file it was
  // made as. The first descriptor stays open: its lock is the file's.
  const int named = ::openat(dir_fd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  struct stat a {}, b {};
  if (named >= 0 && ::fstat(named, &a) == 0 && ::fstat(fd_, &b) == 0 && same_inode(a, b)) {
    lock_fd_ = fd_;
    fd_ = named;
  } else if (named >= 0) {
    ::close(named);
  }
  return Naming::kNamed;
}

bool OutputFile::start() {
  if (fd_ < 0) return false;
  if (started_) return true;
  written_ = 0;
  started_ = !regular_ || made_ || truncate(0);
  return started_;
}

bool OutputFile::create_new(int dir_fd, const std::string& name, const std::string& path) {
  reset(path);
  do {
    fd_ = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return fail("create", errno);
  made_ = started_ = true;  // new and empty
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
  StreamWait wait;
  while (!bytes.empty()) {
    const ssize_t n = offset ? ::pwrite(fd_, bytes.data(), bytes.size(), *offset)
                             : ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !rewritable_) {
      if (wait.wait_for_room(fd_)) continue;
      // The reader has taken nothing for the grace since the stop: the stream keeps what
      // reached it and the run ends without it. Not a failed write: the stop ended the run.
      ::close(fd_);
      fd_ = -1;
      cut_ = true;
      return true;
    }
    if (n <= 0) return fail("write", n < 0 ? errno : ENOSPC);
    wait.took();
    if (offset)
      *offset += n;
    else
      written_ += static_cast<std::uint64_t>(n);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputFile::truncate(off_t size) {
  if (fd_ < 0) return false;
  while (::ftruncate(fd_, size) != 0)
    if (errno != EINTR) return fail("write", errno);
  return true;
}

bool OutputFile::close() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
  locked_ = false;
  // Linux releases the descriptor even when close() is interrupted: it is never retried. The
  // lock goes last, with the descriptor that holds it.
  const int r = fd_ >= 0 ? ::close(fd_) : 0;
  const int err = r != 0 ? errno : 0;
  fd_ = -1;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  if (r != 0 && err != EINTR) return fail("write", err);
  return error_.empty();
}

bool OutputFile::same_file_as(int fd) const {
  struct stat mine {}, theirs {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(fd, &theirs) == 0 && same_inode(mine, theirs);
}

bool OutputFile::is_null_device() const {
  struct stat mine {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && host::is_null_device(mine);
}

void OutputFile::remove() {
  if (made_ && !unnamed_ && locked_ && entry_is(dir_fd_, name_, fd_)) ::unlinkat(dir_fd_, name_.c_str(), 0);
  reset(path_);
}

}  // namespace vpc::host
