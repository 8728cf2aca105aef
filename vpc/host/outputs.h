// The outputs of a run (its WAV, its event log, its frame directory with the frame index) and
// their opening, which comes in two phases so that a run changes nothing until it has all of
// them. outputs.cpp follows the opening from top to bottom.
//
// Hold: nothing is written. The frame directory is opened (made where needed) and held alone;
// every output but a fifo is opened as it stands and locked, or made, unnamed where the file
// system can; every directory in which the run makes or names anything is held shared before
// anything is made there (directory_holds.h); then the new files get their names; last, each
// fifo (a pipe reached by a name too) is opened, its reader waited for where it has none yet,
// every other output held meanwhile. A run refused on the way has changed nothing, and takes
// away only what it made and still holds; refused before the last step, it has opened no fifo.
//
// Begin, once every output is held: every output is emptied, then given its header. A failure
// from there on is the run's first failed write (the host ends the run at once).
#pragma once
#include <string>

#include "vpc/host/directory_holds.h"
#include "vpc/host/frame_directory.h"
#include "vpc/host/log_writer.h"
#include "vpc/host/options.h"
#include "vpc/host/output_file.h"
#include "vpc/host/wav_writer.h"

namespace vpc::host {

class Outputs {
 public:
  explicit Outputs(const HostOptions& opts) : opts_(opts) {}

  // Holds every output: "" once all are held, else why the run is refused. A stop signal (as
  // `wait` gives up) that comes before the fifos are opened, or ends a wait for a fifo's reader,
  // leaves the outputs not all held, with no message: held() tells. Either way, a run that is
  // not to begin calls release().
  std::string hold(const ReaderWait& wait);
  bool held() const { return held_; }
  // The clean-up of a run that does not begin: the files it made go while it still holds them,
  // then the directories it made, then every hold.
  void release();
  // Begins the run: "" or the first failure (the run's first failed write).
  std::string begin();

  WavWriter& wav() { return wav_; }
  LogWriter& log() { return log_; }
  OutputFile& index() { return index_; }
  const OutputFile& index() const { return index_; }
  FrameDirectory& frames() { return frames_; }
  // True when an output is the file that descriptor `fd` writes to (--wav /dev/stdout).
  bool writes_to(int fd) const;
  // True when an output is a terminal (--log /dev/tty, --wav /dev/stdout on a terminal).
  bool writes_to_terminal() const;

 private:
  // Opens or makes one output file and holds it; "" when it is held, or with the file left
  // closed when it is a fifo: left unopened without a `wait` (the first round), or, with one,
  // when a stop ended the wait for its reader. Else why the run is refused.
  std::string hold_file(OutputFile& f, const std::string& path, const ReaderWait* wait);
  // Makes the file `path` new, in its directory held first: "" when made (or when the name was
  // taken meanwhile, with the file left closed), else why not.
  std::string make_file(OutputFile& f, const std::string& path);
  // Why the run is refused when the output `f` (the WAV or the log) would bear one of the frame
  // directory's own names there, however its path reaches the directory (the wording of
  // frame_file_refusal(), as the check of the command line has it); else "".
  std::string frame_name_taken(const OutputFile& f, const std::string& path) const;
  // Holds the directory of a file that stands (a regular file or a fifo): "" or why not.
  std::string hold_directory_of(const OutputFile& f);
  // Gives a new file its name, holding the file that took the name meanwhile in its place (as
  // hold_file() does with `wait`: a fifo there may leave `f` closed).
  std::string name_file(OutputFile& f, const std::string& path, const ReaderWait* wait);

  const HostOptions& opts_;
  DirectoryHolds holds_;
  FrameDirectory frames_;
  OutputFile index_;  // DIR/frames.tsv
  WavWriter wav_;
  LogWriter log_;
  bool held_ = false;
};

}  // namespace vpc::host
