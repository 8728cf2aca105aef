// One output file of a run (the WAV, the log, the frame index, a PNG), written through its own
// descriptor. Every write goes whole to the file or fails with the reason; a stop signal that
// interrupts a write to a file only resumes it. A stream (a pipe, a fifo, a terminal) waits for
// a slow reader as long as it takes bytes; once a stop signal has come (signals.h), a stream
// whose reader takes nothing for kStalledGrace is cut: closed, keeping what reached it, and its
// writes from then on are dropped, which is no failure. A fifo that has no reader yet is waited
// for, and the wait is said once; a stop signal ends the wait.
//
// Opening comes in steps, so that a run whose outputs cannot all be opened changes none of them:
// claim() opens the file without changing a byte of it (creating it when it is not there),
// lock() takes its advisory lock, which keeps a second run from writing the same file, and
// start() then empties it for the run.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vpc::host {

// What opening an output does while a fifo has no reader: `waiting` is told once, and the open
// gives up (open() returns false with an empty error()) as soon as `give_up` says so; it is
// asked every few milliseconds.
struct ReaderWait {
  std::function<void(const std::string& message)> waiting;
  std::function<bool()> give_up;
};

// True for the null device (a character device with /dev/null's device number), the one file
// several outputs may share.
bool is_null_device(const struct stat& st);

// Takes the advisory lock of the open file `fd` (flock, exclusive or `shared`): true when
// another open description of the file, another process's, holds it so that this one cannot be
// taken. A file system without locks takes none.
bool lock_is_held_elsewhere(int fd, bool shared = false);

// True when the name `path` (links followed) leads to the open file or directory `fd`.
bool name_leads_to(const std::string& path, int fd);

class OutputFile {
 public:
  // How long a stream's reader may take nothing, once a stop is asked, before the stream is cut.
  static constexpr std::chrono::milliseconds kStalledGrace{500};

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // What lock() found.
  enum class Lock {
    kTaken,    // the file is this run's
    kRefused,  // another process has it (error() says how); the file is closed, or left open
               // where this run created it under a name of another run's frame directory
    kMoved,    // the name no longer leads to the file opened; the file is closed, to be claimed again
  };

  // Opens the file for writing as it is, or creates it. False with error() when it cannot be
  // opened; false with an empty error() when the wait for a fifo's reader was given up.
  bool claim(const std::string& path, const ReaderWait& wait = {});
  // Takes the advisory lock of a claimed regular file or fifo (a terminal or another device
  // takes none). Refused when another process holds it, or when the file bears a name of a frame
  // directory (frame_names.h) that another run holds: the run writing frames there would replace
  // it or mix it with its frames; the directory is then held (a shared lock) as long as the file
  // is open, so that no run makes it its frame directory meanwhile. Once locked, the name must
  // still lead to the file: another run's clean-up or another process may have taken it away or
  // put another file in its place in the meantime (kMoved). `own_frame_index`: the file is the
  // index of the run's own frame directory, which the run holds already.
  Lock lock(bool own_frame_index = false);
  // Empties a claimed regular file (other files are streams and devices, left as they are).
  bool start();
  // Creates `name` in the directory `dir_fd` as a new regular file: never a name that exists,
  // never through a link. `path` is how messages name it.
  bool create_new(int dir_fd, const std::string& name, const std::string& path);
  // Appends the bytes; false (and error()) when they cannot all be written. written() counts
  // the bytes the file took, a short write's included. A stream cut by a stop takes no more
  // bytes, and that is true.
  bool write(std::string_view bytes);
  // write(), except that a regular file that cannot take all of the bytes is cut back to its
  // size before them: a file of whole lines stays one.
  bool write_whole(std::string_view bytes);
  // Overwrites the bytes at `offset`, leaving the end where it is (a file, not a stream).
  bool write_at(std::string_view bytes, off_t offset);
  // Cuts a file down to `size` bytes.
  bool truncate(off_t size);
  // Closes the descriptor; false when the system reports that data was lost.
  bool close();
  // Deletes the file when this object created it and its name still leads to it, then closes
  // it: the lock is still held while the name goes, so that no other run has begun to write the
  // file, and a file another process has put under the name meanwhile is left alone.
  void remove();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // True when claim() or create_new() made the file (it was not there before).
  bool created() const { return created_; }
  // True once start() has emptied the file for the run (a file of create_new() is so at once).
  bool started() const { return started_; }
  // True when the file is the one descriptor `fd` writes to (a pipe, a terminal or a file).
  bool same_file_as(int fd) const;
  // True for the null device, the one file several outputs may share.
  bool is_null_device() const;
  // True for a file whose earlier bytes can be rewritten; false for a pipe, a fifo, a terminal
  // or a device, which take the bytes as a stream.
  bool rewritable() const { return rewritable_; }
  std::uint64_t written() const { return written_; }
  const std::string& path() const { return path_; }
  // "cannot create PATH: reason" or "cannot write PATH: reason", or "".
  const std::string& error() const { return error_; }

 private:
  bool fail(const char* what, int err);
  // The file's type from its open descriptor; false (the descriptor closed) when it cannot be told.
  bool learn_type();
  // Writes all of `bytes` at the end (offset null) or at *offset, resuming after interruptions.
  bool put(std::string_view bytes, off_t* offset);
  using Clock = std::chrono::steady_clock;
  // Waits a while for a stream's reader to make room; false when the stream is to be cut.
  bool wait_for_reader(std::optional<Clock::time_point>& give_up_at) const;
  // Refused (the file closed) with `why`.
  Lock refuse(const std::string& why);
  // Keeps a run from writing frames to the file's directory when the file bears a name of a
  // frame directory; false (and error()) when such a run already has it.
  bool hold_frame_directory();
  int fd_ = -1;
  int directory_fd_ = -1;  // the directory held by hold_frame_directory(), or -1
  bool rewritable_ = false;
  bool regular_ = false;
  bool lockable_ = false;  // a regular file or a fifo
  bool created_ = false;
  bool started_ = false;
  std::string created_path_;  // where the file this object created is, for remove()
  bool cut_ = false;
  std::uint64_t written_ = 0;
  std::string path_;
  std::string error_;
};

}  // namespace vpc::host
