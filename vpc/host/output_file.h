// One output file of a run (the WAV, the log, the frame index, a PNG), written through its own
// descriptor. Every write goes whole to the file or fails with the reason; a stop signal that
// interrupts a write to a file only resumes it. A stream (a pipe, a fifo, a terminal) waits for
// a slow reader as long as it takes bytes; once a stop signal has come, a stream whose reader
// takes nothing for a moment is cut (stream_wait.h): closed, keeping what reached it, and its
// writes from then on are dropped, which is no failed write (cut() tells). A fifo that has no reader yet is waited
// for, and the wait is said once; a stop signal ends the wait.
//
// Opening comes in steps (outputs.h puts them together), so that a run whose outputs cannot all
// be held changes none of them: open_existing() opens a file as it stands (or, asked to leave a
// fifo alone, only looks at one), or make() makes a new one, unnamed where the file system can;
// lock() takes its advisory lock, which keeps a second run from writing the same file;
// give_name() names a new file, once the run's other outputs are held (outputs.h says when);
// and start() empties the file for the run.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vpc::host {

// What opening an output does while a fifo has no reader: `waiting` is told once, and the open
// gives up (kGaveUp) as soon as `give_up` says so; it is asked every few milliseconds.
struct ReaderWait {
  std::function<void(const std::string& message)> waiting;
  std::function<bool()> give_up;
};

// Where opening `path` with O_CREAT would create the file: `path` itself, or, where it is a link
// to nowhere, the link's target (links followed to the end).
std::string creation_target(const std::string& path);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // What open_existing() and open_existing_in() do with a fifo that stands under the name (a
  // named fifo, or a pipe reached by a name: /dev/stdout, /dev/fd/N).
  enum class Fifos {
    kOpen,   // opened, its reader waited for as the ReaderWait says
    kLeave,  // left unopened (Found::kFifo): its reader sees no writer come or go
  };
  // What open_existing() and open_existing_in() found.
  enum class Found {
    kOpened,  // the file as it stands
    kAbsent,  // nothing stands under the name (creation_target() tells where to make it)
    kFailed,  // error() says why
    kGaveUp,  // the wait for a fifo's reader was given up
    kLink,    // open_existing_in() only: a link stands under the name, left as it is
    kFifo,    // Fifos::kLeave only: a fifo stands under the name, left unopened (the file closed)
  };
  // What lock() found.
  enum class Lock {
    kTaken,    // the file is this run's
    kRefused,  // another process has it (error() says so); the file is closed, nothing kept of it
    kMoved,    // the name no longer leads to the file opened; the file is closed, to be opened again
  };
  // What give_name() did.
  enum class Naming {
    kNamed,      // the file has its name
    kNameTaken,  // another file stands under the name now; this one is closed and gone
    kFailed,     // error() says why; the file is closed and gone
  };

  // Opens the file `path` for writing as it stands, without changing a byte of it.
  Found open_existing(const std::string& path, const ReaderWait& wait = {}, Fifos fifos = Fifos::kOpen);
  // The same for the name `name` of the directory `dir_fd`, never through a link that stands
  // under it (`path` is how messages name it). The file is then known by that entry, whatever
  // happens to the directory's own name meanwhile.
  Found open_existing_in(int dir_fd, const std::string& name, const std::string& path, const ReaderWait& wait = {},
                         Fifos fifos = Fifos::kOpen);
  // Makes a new regular file that is to bear the name `name` in the directory `dir_fd` (`path`
  // is how messages name it): unnamed (O_TMPFILE), so that no other process sees it until
  // give_name(); where the file system cannot, under its name at once, never over a name that
  // stands nor through a link. False with error() when it cannot be made; false with an empty
  // error() when, made under its name, the name was taken in the meantime.
  bool make(int dir_fd, const std::string& name, const std::string& path);
  // Takes the advisory lock of a regular file or fifo (a terminal or another device takes
  // none), then makes sure the name still leads to the file: another process may have taken it
  // away or put another file in its place in the meantime (kMoved).
  Lock lock();
  // Gives a file made unnamed its name (a file with a name keeps it).
  Naming give_name();
  // Empties a regular file for the run, once (other files are streams and devices, left as they
  // are; a file just made is empty).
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
  // A refused run's clean-up: deletes the file where this object made it and gave it its name,
  // holds its lock and the name still leads to it, then closes it. The name goes while the lock
  // is held, so that no other run has begun to write the file; a file another process has put
  // under the name meanwhile is left alone. A file made unnamed simply goes with its descriptor.
  void remove();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // True when make() or create_new() made the file (it was not there before).
  bool made() const { return made_; }
  // The directory that holds the file's name, where the file was opened or made in one
  // (open_existing_in(), make()), else -1; and the name there.
  int directory() const { return dir_fd_; }
  const std::string& name() const { return name_; }
  // True for a file made that has no name yet.
  bool unnamed() const { return unnamed_; }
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
  // True once a stop signal has cut the stream (its reader took nothing): what was to follow
  // never reached it.
  bool cut() const { return cut_; }

 private:
  bool fail(const char* what, int err);
  // The file's type from its open descriptor; false (the descriptor closed) when it cannot be told.
  bool learn_type();
  // Writes all of `bytes` at the end (offset null) or at *offset, resuming after interruptions.
  bool put(std::string_view bytes, off_t* offset);
  // open_existing() and open_existing_in(): opens `name` from `at` (O_NOFOLLOW among `flags`:
  // never through a link).
  Found open_as_it_stands(int at, const std::string& name, int flags, const ReaderWait& wait);
  // The same with Fifos::kLeave: looks at what `name` leads to without opening it, and opens it
  // only where it is no fifo.
  Found open_unless_fifo(int at, const std::string& name, int flags);
  // Keeps its own descriptor of the directory `dir_fd` the file's name `name` is in.
  bool keep_directory(int dir_fd, const std::string& name);
  // Refused with `why`: the file closed, and nothing of it kept.
  Lock refuse(const std::string& why);
  // Forgets the file: closed, with no claim on it left.
  void reset(const std::string& path);
  int fd_ = -1;
  bool rewritable_ = false;
  bool regular_ = false;
  bool lockable_ = false;  // a regular file or a fifo
  bool locked_ = false;    // this object holds the file's lock
  bool made_ = false;      // make() or create_new() made it
  bool unnamed_ = false;   // made without a name, which give_name() gives it
  bool started_ = false;
  int dir_fd_ = -1;        // the directory the file is named in, for lock(), give_name() and remove()
  int lock_fd_ = -1;       // a named file's first descriptor, which keeps holding its lock, or -1
  std::string name_;       // its name there
  bool cut_ = false;
  std::uint64_t written_ = 0;
  std::string path_;
  std::string error_;
};

}  // namespace vpc::host
