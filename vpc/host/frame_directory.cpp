#include "vpc/host/frame_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "vpc/host/file_identity.h"
#include "vpc/host/frame_names.h"
#include "vpc/host/png_writer.h"

namespace vpc::host {

namespace {
// How many times a frame directory that another process takes away or replaces between its
// opening and its lock is opened again before the run gives up on it.
constexpr int kAttempts = 100;
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
}  // namespace

std::string FrameDirectory::refused_inside(int dir_fd) const {
  return lies_in_held_directory("the frame directory " + path_, dir_fd);
}

std::string FrameDirectory::hold(const std::string& path, DirectoryHolds& holds) {
  close();
  path_ = path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (std::string err = open_the_way(holds); !err.empty()) return err;
    // A second run writing frames here would mix its frames and index with this one's, and a
    // run with an output here would have it replaced by a frame.
    if (!holds.hold_alone(fd_)) return "the frame directory " + path_ + " is in use by another process";
    // The directory it lies in is held too: a run writing frames there could replace this one
    // by a frame of the same name.
    if (const int parent = ::openat(fd_, "..", kDirFlags); parent >= 0) {
      const bool held = holds.hold_shared(parent);
      const std::string err = held ? "" : refused_inside(parent);
      ::close(parent);
      if (!held) return err;
    }
    // Taken away or replaced by another process since it was opened: opened again, so that the
    // frames go where the name leads. A name the system cannot follow as a whole (longer than
    // a path may be, say), though the way to it could be taken step by step, is refused.
    if (name_leads_to(path_, fd_)) return "";
    if (struct stat st {}; ::stat(path_.c_str(), &st) != 0 && errno != ENOENT && errno != ENOTDIR) return cannot(errno);
    holds.release(fd_);
    ::close(fd_);
    fd_ = -1;
  }
  return "the frame directory " + path_ + " keeps being replaced by another process";
}

std::string FrameDirectory::cannot(int err) const {
  return "cannot create the frame directory " + path_ + ": " + std::strerror(err);
}

std::string FrameDirectory::open_the_way(DirectoryHolds& holds) {
  // Each step is taken from the directory reached so far, so that a directory made is made in
  // the directory this run holds, whatever its name leads to meanwhile.
  int at = ::open(path_.starts_with('/') ? "/" : ".", kDirFlags);
  if (at < 0) return cannot(errno);
  for (std::size_t from = 0; from < path_.size();) {
    const std::size_t slash = path_.find('/', from);
    const std::string part = path_.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    from = slash == std::string::npos ? path_.size() : slash + 1;
    if (part.empty() || part == ".") continue;
    int next = ::openat(at, part.c_str(), kDirFlags);
    if (next < 0 && errno == ENOENT) {
      // Nothing is made in a directory another run writes frames into.
      if (!holds.hold_shared(at)) {
        const std::string err = refused_inside(at);
        ::close(at);
        return err;
      }
      if (::mkdirat(at, part.c_str(), 0777) == 0) {
        next = ::openat(at, part.c_str(), kDirFlags | O_NOFOLLOW);
        struct stat st {};
        if (next >= 0 && ::fstat(next, &st) == 0)
          made_.push_back({::fcntl(at, F_DUPFD_CLOEXEC, 0), part, st.st_dev, st.st_ino});
      } else if (errno == EEXIST) {
        // Made by another process meanwhile, or a link to nowhere.
        next = ::openat(at, part.c_str(), kDirFlags);
        if (next < 0 && errno == ENOENT) errno = EEXIST;
      }
    }
    const int err = errno;
    ::close(at);
    if (next < 0) return cannot(err);
    at = next;
  }
  fd_ = at;
  return "";
}

void FrameDirectory::remove_made(DirectoryHolds& holds) {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    const int fd = ::openat(it->parent_fd, it->name.c_str(), kDirFlags | O_NOFOLLOW);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == it->dev && st.st_ino == it->ino && holds.hold_alone(fd))
      ::unlinkat(it->parent_fd, it->name.c_str(), AT_REMOVEDIR);  // fails where it is not empty
    if (fd >= 0) {
      holds.release(fd);
      ::close(fd);
    }
  }
  close();
}

void FrameDirectory::clear_temporary_frames() {
  if (fd_ < 0) return;
  const int fd = ::openat(fd_, ".", kDirFlags);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d))
    if (is_temporary_frame_name(e->d_name)) stale.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : stale) ::unlinkat(fd_, name.c_str(), 0);
}

std::string FrameDirectory::write(const Frame& frame) {
  const std::string name = frame_file_name(frame.number);
  return write_png(fd_, name, path_of(name), frame);
}

void FrameDirectory::remove_frame(std::uint64_t number) { ::unlinkat(fd_, frame_file_name(number).c_str(), 0); }

std::string FrameDirectory::path_of(std::string_view name) const {
  return (std::filesystem::path(path_) / name).string();
}

void FrameDirectory::close() {
  for (const Made& m : made_)
    if (m.parent_fd >= 0) ::close(m.parent_fd);
  made_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace vpc::host
