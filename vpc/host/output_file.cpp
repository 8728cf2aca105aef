#include "vpc/host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vpc::host {

namespace {
// How often a wait for a fifo's reader looks again, and asks whether to give up.
constexpr long kReaderPollNs = 20'000'000;
}  // namespace

OutputFile::~OutputFile() { close(); }

bool OutputFile::fail(const char* what, int err) {
  if (error_.empty()) error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(err);
  return false;
}

bool OutputFile::open(const std::string& path, const ReaderWait& wait) {
  close();
  path_ = path;
  error_.clear();
  written_ = 0;
  regular_ = rewritable_ = false;
  // Without O_NONBLOCK, opening a fifo that has no reader blocks in open() with no way out; with
  // it, the open fails at once (ENXIO) and the wait below can be said and given up.
  bool said = false;
  for (;;) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ >= 0) break;
    const int err = errno;
    if (err == EINTR) continue;
    struct stat st {};
    if (err != ENXIO || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return fail("create", err);
    if (wait.give_up && wait.give_up()) return false;
    if (!said && wait.waiting) wait.waiting("waiting for a reader on " + path);
    said = true;
    const timespec pause{0, kReaderPollNs};
    ::nanosleep(&pause, nullptr);
  }
  // The writes wait for a slow reader as usual.
  if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    close();
    return fail("create", err);
  }
  regular_ = S_ISREG(st.st_mode);
  rewritable_ = regular_ || S_ISBLK(st.st_mode);
  return true;
}

bool OutputFile::write(std::string_view bytes) { return put(bytes, nullptr); }

bool OutputFile::write_at(std::string_view bytes, off_t offset) { return put(bytes, &offset); }

bool OutputFile::put(std::string_view bytes, off_t* offset) {
  if (fd_ < 0) return error_.empty() ? fail("write", EBADF) : false;
  while (!bytes.empty()) {
    const ssize_t n = offset ? ::pwrite(fd_, bytes.data(), bytes.size(), *offset)
                             : ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write", n < 0 ? errno : ENOSPC);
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
  if (fd_ < 0) return error_.empty();
  // Linux releases the descriptor even when close() is interrupted: it is never retried.
  const int r = ::close(fd_);
  fd_ = -1;
  if (r != 0 && errno != EINTR) return fail("write", errno);
  return error_.empty();
}

bool OutputFile::same_file_as(int fd) const {
  struct stat mine {}, theirs {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(fd, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
         mine.st_ino == theirs.st_ino;
}

void OutputFile::remove() {
  if (regular_) ::unlink(path_.c_str());
  regular_ = false;
  close();
}

}  // namespace vpc::host
