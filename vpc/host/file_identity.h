// Telling files apart by what they are rather than by their names, and the advisory locks
// (flock) that keep two runs from writing one file or one directory.
#pragma once
#include <sys/stat.h>

#include <string>

namespace vpc::host {

// True when the two are one file: the same inode on the same device.
inline bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True for the null device (a character device with /dev/null's device number), the one file
// several outputs may share.
bool is_null_device(const struct stat& st);

// True when the name `path` (links followed) leads to the open file or directory `fd`.
bool name_leads_to(const std::string& path, int fd);

// True when the name `name` of the directory `dir_fd`, not followed if it is a link, is the open
// file or directory `fd`.
bool entry_is(int dir_fd, const std::string& name, int fd);

// The absolute name the open file `fd` has now, with every link resolved ("" when the system
// cannot tell).
std::string real_path(int fd);

// Takes the advisory lock of the open file or directory `fd` (flock; exclusive, or `shared`),
// without waiting: false when another open description of it, another process's or another of
// this process's, holds a lock that stands in the way. A lock already held through `fd` is
// converted. A file system without locks takes none, and that counts as taken.
bool try_take_lock(int fd, bool shared);

}  // namespace vpc::host
