#include "vpc/host/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "vpc/core/audio_bus.h"
#include "vpc/host/file_identity.h"
#include "vpc/host/frame_names.h"
#include "vpc/host/output_paths.h"

namespace vpc::host {

namespace {

const std::string kIndexHeader = "retrace\ttime_ms\twidth\theight\trefresh_hz\n";
// How many times an output that another process takes away, replaces or creates between two
// steps of its opening is opened again before the run gives up on it.
constexpr int kAttempts = 100;

}  // namespace

// ---- Hold ----------------------------------------------------------------------------------
//
// The frame directory comes first, so that the run's own outputs inside it find it held by the
// run. Then each file in two rounds. The first holds every output that is no fifo (a named fifo,
// or a pipe reached by a name: /dev/stdout, /dev/fd/N) and only looks at a fifo, without opening
// it; then names the new files, which it made unnamed, so that a refusal on the way has nothing
// to take away and no other process has seen them. The second opens the fifos, each waited for
// until its reader comes, the other outputs held and named meanwhile: a run waiting for its
// reader keeps them from any other run as a run going does. So a run refused for anything but a
// fifo itself has opened no fifo, and the fifo's reader sees no writer come and go (no end of
// the stream). With two fifos, the second may refuse the run after the first was opened: a run
// refused for a fifo.
std::string Outputs::hold(const ReaderWait& wait) {
  held_ = false;
  struct Slot {
    OutputFile* file;
    std::string path;
  };
  std::vector<Slot> slots;
  if (!opts_.frames_dir.empty()) {
    if (std::string err = frames_.hold(opts_.frames_dir, holds_); !err.empty()) return err;
    slots.push_back({&index_, frames_.path_of(kFrameIndexName)});
  }
  if (!opts_.wav_path.empty()) slots.push_back({&wav_.file(), output_file_name(opts_.wav_path)});
  if (!opts_.log_path.empty()) slots.push_back({&log_.file(), output_file_name(opts_.log_path)});
  // The first round: an output left closed without a message is a fifo, for the second.
  for (const Slot& s : slots)
    if (std::string err = hold_file(*s.file, s.path, nullptr); !err.empty()) return err;
  for (const Slot& s : slots)
    if (s.file->is_open())
      if (std::string err = name_file(*s.file, s.path, nullptr); !err.empty()) return err;
  // A stop that came meanwhile: the run does not begin, and no fifo is opened, so that no reader
  // sees a writer come and go.
  if (wait.give_up && wait.give_up()) return "";
  // The second round: an output left closed now is one whose wait a stop ended.
  for (const Slot& s : slots) {
    if (s.file->is_open()) continue;
    if (std::string err = hold_file(*s.file, s.path, &wait); !err.empty() || !s.file->is_open()) return err;
    if (std::string err = name_file(*s.file, s.path, &wait); !err.empty() || !s.file->is_open()) return err;
  }
  held_ = true;
  return "";
}

std::string Outputs::hold_file(OutputFile& f, const std::string& path, const ReaderWait* wait) {
  // The frame index is the frame directory's own file, reached through the directory the run
  // holds: like a frame, it is never written through a link that stands under its name (one
  // planted there, even one to nowhere, would lead the index onto any file the run may write).
  const bool is_index = &f == &index_;
  const OutputFile::Fifos fifos = wait ? OutputFile::Fifos::kOpen : OutputFile::Fifos::kLeave;
  const ReaderWait no_wait;
  const ReaderWait& how = wait ? *wait : no_wait;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const OutputFile::Found found =
        is_index ? f.open_existing_in(frames_.fd(), std::string(kFrameIndexName), path, how, fifos)
                 : f.open_existing(path, how, fifos);
    switch (found) {
      case OutputFile::Found::kGaveUp:
      case OutputFile::Found::kFifo:
        return "";
      case OutputFile::Found::kFailed:
        return f.error();
      case OutputFile::Found::kLink:
        return path + " is a link, and the frame index is not written through a link";
      case OutputFile::Found::kAbsent:
        if (std::string err = make_file(f, path); !err.empty()) return err;
        if (!f.is_open()) continue;  // the name was taken meanwhile: opened as it stands
        break;
      case OutputFile::Found::kOpened:
        // Two names that the checks of the command line could not tell apart (a file swapped in
        // since, say) are one file: the outputs would mix. The null device alone takes several.
        for (const OutputFile* other : {&index_, &wav_.file(), &log_.file()})
          if (other != &f && other->is_open() && f.same_file_as(other->fd()) && !f.is_null_device()) {
            const std::string both = other->path() + " and " + path + " are one file";
            f.close();
            return both;
          }
        if (std::string err = hold_directory_of(f); !err.empty()) {
          f.close();
          return err;
        }
        break;
    }
    switch (f.lock()) {
      case OutputFile::Lock::kTaken:
        return is_index ? "" : frame_name_taken(f, path);
      case OutputFile::Lock::kRefused:
        return f.error();
      case OutputFile::Lock::kMoved:
        break;  // taken away or replaced since it was opened: opened again
    }
  }
  return path + " keeps being replaced by another process";
}

std::string Outputs::make_file(OutputFile& f, const std::string& path) {
  if (&f == &index_) return f.make(frames_.fd(), std::string(kFrameIndexName), path) ? "" : f.error();
  // A link to nowhere makes its target, as opening it with O_CREAT would.
  const std::filesystem::path target = creation_target(path);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
  std::string err;
  if (!holds_.hold_shared(dir_fd))
    err = lies_in_held_directory(path, dir_fd);
  else if (!f.make(dir_fd, target.filename().string(), path))
    err = f.error();
  ::close(dir_fd);
  return err;
}

std::string Outputs::frame_name_taken(const OutputFile& f, const std::string& path) const {
  struct stat frames {};
  if (!frames_.is_open() || ::fstat(frames_.fd(), &frames) != 0) return "";
  const auto frames_own = [&frames](const struct stat& dir, const std::string& name) {
    return same_inode(dir, frames) && is_frame_directory_name(name);
  };
  const auto by_path = [&frames_own](const std::filesystem::path& p) {
    struct stat dir {};
    return ::stat(p.has_parent_path() ? p.parent_path().c_str() : ".", &dir) == 0 &&
           frames_own(dir, p.filename().string());
  };
  // The name as given, its directory reached however it is (a link, another mount of it); and
  // the name the file bears: a file made is named in the directory it was made in, one that
  // stands is where its name has led.
  bool taken = by_path(path);
  struct stat st {};
  if (!taken && f.directory() >= 0)
    taken = ::fstat(f.directory(), &st) == 0 && frames_own(st, f.name());
  else if (!taken && ::fstat(f.fd(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)))
    taken = by_path(real_path(f.fd()));
  if (!taken) return "";
  const bool wav = &f == &wav_.file();
  return frame_file_refusal(wav ? "--wav" : "--log", wav ? opts_.wav_path : opts_.log_path, opts_.frames_dir);
}

std::string Outputs::hold_directory_of(const OutputFile& f) {
  struct stat st {};
  if (::fstat(f.fd(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) return "";
  const std::filesystem::path where = real_path(f.fd());
  const int dir_fd = ::open(where.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return "";  // gone since: the name is checked once the file is locked
  const std::string err = holds_.hold_shared(dir_fd) ? "" : lies_in_held_directory(f.path(), dir_fd);
  ::close(dir_fd);
  return err;
}

std::string Outputs::name_file(OutputFile& f, const std::string& path, const ReaderWait* wait) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    switch (f.give_name()) {
      case OutputFile::Naming::kNamed:
        return "";
      case OutputFile::Naming::kFailed:
        return f.error();
      case OutputFile::Naming::kNameTaken:
        // Another process has made a file under the name since: it is held as it stands, as if
        // it had been there before (another run's file refuses the run; a fifo is left closed
        // for the second round, or opened in it).
        if (std::string err = hold_file(f, path, wait); !err.empty() || !f.is_open()) return err;
        break;
    }
  }
  return path + " keeps being replaced by another process";
}

void Outputs::release() {
  // Each file goes while its lock and its directory are still held, the directories made
  // after the files in them, the innermost first.
  for (OutputFile* f : {&index_, &wav_.file(), &log_.file()}) f->remove();
  frames_.remove_made(holds_);
  holds_.release_all();
  held_ = false;
}

// ---- Begin ---------------------------------------------------------------------------------

std::string Outputs::begin() {
  frames_.clear_temporary_frames();
  std::string err;
  const auto note = [&err](const std::string& why) {
    if (err.empty()) err = why;
  };
  // Every output is emptied before any of them gets its header, so that a run that fails on the
  // way has emptied them all: none is left with an earlier run's text beside this one's. One
  // that cannot be emptied is closed.
  for (OutputFile* f : {&index_, &wav_.file(), &log_.file()})
    if (f->is_open() && !f->start()) {
      note(f->error());
      f->close();
    }
  // Without its index no frame is written.
  if (index_.is_open() && !index_.write_whole(kIndexHeader)) {
    note(index_.error());
    index_.close();
  }
  if (wav_.is_open() && !wav_.start(AudioBus::kRate)) note(wav_.error());
  return err;
}

bool Outputs::writes_to(int fd) const {
  return wav_.file().same_file_as(fd) || log_.file().same_file_as(fd) || index_.same_file_as(fd);
}

bool Outputs::writes_to_terminal() const {
  for (const OutputFile* f : {&index_, &wav_.file(), &log_.file()})
    if (f->is_open() && ::isatty(f->fd()) == 1) return true;
  return false;
}

}  // namespace vpc::host
