// The directories a run writes in, held for the whole run with advisory locks (flock) on the
// directories themselves. A directory the run makes or names an output in is held shared, and
// held before anything is made there; the run's frame directory is held alone (an exclusive
// lock). The two exclude each other, so that two runs keep out of each other's way by
// construction: no run makes or names anything inside a directory another run writes frames
// into, and no run writes frames into a directory in which another run has an output or is
// making its way. Several runs may hold one directory shared.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace vpc::host {

// Why a run is refused when `what` (an output, "the frame directory X") lies in the directory
// `dir_fd`, which another process holds alone.
std::string lies_in_held_directory(const std::string& what, int dir_fd);

class DirectoryHolds {
 public:
  DirectoryHolds() = default;
  ~DirectoryHolds() { release_all(); }
  DirectoryHolds(const DirectoryHolds&) = delete;
  DirectoryHolds& operator=(const DirectoryHolds&) = delete;

  // Holds the directory open as `dir_fd` (the descriptor stays the caller's) for the run:
  // shared, or alone. A directory this run holds already counts once; holding alone one held
  // shared converts the hold. False when another process's lock stands in the way (the
  // directory is then not held by this call).
  bool hold_shared(int dir_fd) { return hold(dir_fd, true); }
  bool hold_alone(int dir_fd) { return hold(dir_fd, false); }
  // True when the run holds the directory alone.
  bool holds_alone(int dir_fd) const;
  // Gives up the run's hold of the directory, if it has one.
  void release(int dir_fd);
  void release_all();

 private:
  struct Held {
    dev_t dev;
    ino_t ino;
    int fd;  // this object's own open description of the directory, which carries the lock
    bool alone;
  };
  bool hold(int dir_fd, bool shared);
  Held* find(int dir_fd);
  const Held* find(int dir_fd) const;
  std::vector<Held> held_;
};

}  // namespace vpc::host
