#include "vpc/host/directory_holds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "vpc/host/file_identity.h"

namespace vpc::host {

std::string lies_in_held_directory(const std::string& what, int dir_fd) {
  return what + " lies in the directory " + real_path(dir_fd) + ", which is in use by another process";
}

DirectoryHolds::Held* DirectoryHolds::find(int dir_fd) {
  struct stat st {};
  if (::fstat(dir_fd, &st) != 0) return nullptr;
  for (Held& h : held_)
    if (h.dev == st.st_dev && h.ino == st.st_ino) return &h;
  return nullptr;
}

const DirectoryHolds::Held* DirectoryHolds::find(int dir_fd) const {
  return const_cast<DirectoryHolds*>(this)->find(dir_fd);
}

bool DirectoryHolds::hold(int dir_fd, bool shared) {
  if (Held* h = find(dir_fd)) {
    if (h->alone || shared) return true;
    // Converting a lock is not atomic: when another process's lock comes in between, the
    // directory is no longer held at all.
    if (try_take_lock(h->fd, false)) {
      h->alone = true;
      return true;
    }
    release(dir_fd);
    return false;
  }
  struct stat st {};
  if (::fstat(dir_fd, &st) != 0) return false;
  // An open description of its own: a lock goes with the description, not with the caller's.
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!try_take_lock(fd, shared)) {
    ::close(fd);
    return false;
  }
  held_.push_back({st.st_dev, st.st_ino, fd, !shared});
  return true;
}

bool DirectoryHolds::holds_alone(int dir_fd) const {
  const Held* h = find(dir_fd);
  return h && h->alone;
}

void DirectoryHolds::release(int dir_fd) {
  const Held* h = find(dir_fd);
  if (!h) return;
  ::close(h->fd);
  held_.erase(held_.begin() + (h - held_.data()));
}

void DirectoryHolds::release_all() {
  for (const Held& h : held_) ::close(h.fd);
  held_.clear();
}

}  // namespace vpc::host
