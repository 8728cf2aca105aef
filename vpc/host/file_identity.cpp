/*
 * Compares open descriptors with names by device and inode, recognizes the null device by its
 * device number, reads the current name of a descriptor through /proc/self/fd, and takes flock
 * locks without waiting.
 */
#include "vpc/host/file_identity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vpc::host {

bool is_null_device(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

bool name_leads_to(const std::string& path, int fd) {
  struct stat named {}, open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && same_inode(named, open);
}

bool entry_is(int dir_fd, const std::string& name, int fd) {
  struct stat named {}, open {};
  return ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         same_inode(named, open);
}

std::string real_path(int fd) {
  char buf[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), buf, sizeof buf - 1);
  // readlink adds no terminator, so the string is built from the returned length; a failure (-1)
  // gives "".
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool try_take_lock(int fd, bool shared) {
  // A lock attempt cut short by a signal is tried again rather than reported as held by someone
  // else.
  while (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Any other failure is a file system without locks: there is nothing to keep.
    return errno != EWOULDBLOCK;
  }
  return true;
}

}  // namespace vpc::host
