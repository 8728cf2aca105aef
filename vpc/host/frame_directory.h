// The --frames directory of a run: its descriptor, held alone for the run (DirectoryHolds), the
// names of its files (frame_names.h), the directories made on the way to it, and the clearing
// of what a run killed outright left there. Frames are written through the descriptor, so that
// they go to the directory the run holds whatever happens to its name meanwhile.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "vpc/devices/vga/vga.h"
#include "vpc/host/directory_holds.h"

namespace vpc::host {

class FrameDirectory {
 public:
  FrameDirectory() = default;
  ~FrameDirectory() { close(); }
  FrameDirectory(const FrameDirectory&) = delete;
  FrameDirectory& operator=(const FrameDirectory&) = delete;

  // Opens the directory `path`, making it and the directories on the way to it where they are
  // not there yet, and holds it alone; the directory it lies in is held shared, as is every
  // directory in which one is made, before it is made. Nothing else is made or changed. "" or
  // why the run is refused.
  std::string hold(const std::string& path, DirectoryHolds& holds);
  // After a refusal: the directories made on the way are removed, the innermost first, each
  // only while this run alone holds it (no other run has made it its frame directory or has
  // anything in it meanwhile) and it is empty. Then the directory is closed.
  void remove_made(DirectoryHolds& holds);
  // Once the run has begun: removes the temporary frame files that a run killed outright in the
  // middle of a frame left.
  void clear_temporary_frames();
  // The frame as its PNG file: "" or what went wrong.
  std::string write(const Frame& frame);
  // Takes the file of a frame away again (its index line could not be written).
  void remove_frame(std::uint64_t number);
  // How messages name the file `name` of the directory.
  std::string path_of(std::string_view name) const;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void close();

 private:
  // A directory made on the way: its name in its parent, and what it is.
  struct Made {
    int parent_fd;
    std::string name;
    dev_t dev;
    ino_t ino;
  };
  // Opens the directory at path_, each missing directory on the way made in a parent held
  // first: "" or why not.
  std::string open_the_way(DirectoryHolds& holds);
  std::string refused_inside(int dir_fd) const;
  // "cannot create the frame directory PATH: reason".
  std::string cannot(int err) const;
  int fd_ = -1;
  std::string path_;
  std::vector<Made> made_;
};

}  // namespace vpc::host
