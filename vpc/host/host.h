// What every host does with a run, whether it runs flat out (headless.h) or in a window paced by
// the sound (window.h): it runs the program on the machine and ends the run with its exit. Every
// host slice (10 ms of virtual time) it pulls the audio bus (into the WAV file), takes the
// event log's new lines and lets the host pace the run; once a virtual second it brings the
// files on disk up to date (the WAV header's sizes, the log's lines); every Nth frame goes to a
// PNG file, listed in DIR/frames.tsv as soon as it is written (retrace number, virtual time of the capture
// in ms, width, height, refresh rate in Hz, so that the frames of modes with different refresh
// rates can be joined with the WAV); scripted keys reach the BIOS buffer at their virtual times;
// the run limit stops the machine at exactly its virtual time. The first write to an output that
// fails ends the run (status 2), and the log's exit line gives the reason.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vpc/devices/vga/vga.h"
#include "vpc/host/keys.h"
#include "vpc/host/log_writer.h"
#include "vpc/host/options.h"
#include "vpc/host/output_file.h"
#include "vpc/host/outputs.h"
#include "vpc/host/wav_writer.h"
#include "vpc/machine/machine.h"

namespace vpc::host {

// What a run of a program came to.
struct RunResult {
  int status = 0;  // the program's exit status, the host's stop status, or kFaultStatus
  std::optional<std::string> fault;  // the message of the fault that ended the run
  std::string output_error;          // the first output of the run that could not be written, or ""
};

class Host : public FrameSink {
 public:
  static constexpr ns_t kSlice = 10 * kNsPerMs;

  explicit Host(const HostOptions& opts);
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Where the host's notes go, one line each: the wait for a fifo's reader, the recording's
  // stop at the WAV format's limit, the fault or the failed write that ended the run.
  void set_notes(std::function<void(const std::string&)> note) { note_ = std::move(note); }
  // Opens the output files and the frame directory (outputs.h): "" or why the run is refused.
  // A refused run has changed nothing and taken away what it made. A stop signal during a wait
  // for a fifo's reader, or at any step before the run has begun, is a run that does not begin
  // either, with no message: begun() tells.
  // Once every output is held the run has begun: a file that then cannot be emptied or given its
  // header ends the run as soon as it starts, like any failed write, with every other output
  // emptied.
  std::string open_outputs();
  // True once open_outputs() has begun the run.
  bool begun() const { return outputs_.held(); }
  // True when an output is the file that descriptor `fd` writes to (--wav /dev/stdout).
  bool writes_to(int fd) const;
  // The program's entry point on m, from start to finish: a DOS terminate, the host's stop and
  // a machine fault each end the run with their status.
  RunResult run(Machine& m, int (*entry)());
  // Hooks the host into the machine: slices, run limit, scripted keys, frames, log.
  void start(Machine& m);
  // After the program has ended with `status`: the audio up to now, the outputs closed, the
  // `exit` event (with the status the run ends with, and the reason when an output failed or
  // something else ended the run before its time).
  // The first output failure is said (set_notes()) before the exit line is composed, unless it
  // is the log's own at its last lines. A stop signal noted before the exit line makes that
  // status 128 + the signal; one that comes after it does not count (signals.h), unless the
  // exit line never reached the log (a stream cut, a log that failed). Returns "" or the first
  // output failure of the run.
  std::string finish(Machine& m, int status);
  // The status a run ends with: the program's, or 2 where it ended well but an output failed.
  static int final_status(int status, const std::string& output_error);

  // True when a person can type keys into the run (the window).
  virtual bool live_keys() const = 0;

  bool wants(std::uint64_t number) final;
  void frame(const Frame& f) final;

 protected:
  // The new audio of a slice (interleaved stereo, 48 kHz; possibly none), which brings the
  // sound up to virtual time `now`.
  virtual void play(const std::int16_t* samples, std::size_t frames, ns_t now) = 0;
  // At the end of every slice: holds the run back while it is ahead of real time.
  virtual void pace(Machine& m) = 0;
  // True when the host shows every frame (besides the ones it writes); show() gets each.
  virtual bool shows_frames() const = 0;
  virtual void show(const Frame& f) = 0;
  // Called from finish() before the outputs close.
  virtual void end(Machine& m) = 0;
  // Notes what ended the run, when it ended before its time (a machine fault, a lost display):
  // the log's exit line gives it as its reason. The first one noted counts.
  void note_end_reason(const std::string& why);
  // Called before a note of the host reaches standard error in the middle of a run, so that a
  // status line of the host's own can make way for it.
  virtual void before_note() {}
  // Called once the outputs are open when one of them is a terminal: a status line of the
  // host's own would run into its text.
  virtual void quiet() {}

  const HostOptions& opts_;

 private:
  static void on_slice(void* ctx);
  static void on_stop(void* ctx);
  // The audio up to now into the WAV; false when it could not be written.
  bool pull(Machine& m);
  bool writes(std::uint64_t number) const;
  // The frame as a PNG file and a line of the frame index; "" or what went wrong.
  std::string write_frame(const Frame& f);
  // Says `line` through the notes.
  void tell(const std::string& line);
  // Ends the run at the first output that cannot be written.
  [[noreturn]] void fail(const std::string& why);
  ReaderWait reader_wait() const;
  // The run's exit line, with the status the run ends with and `err`, written as the log's last
  // line: false when that failed.
  bool write_exit_line(Machine& m, int status, const std::string& err);

  Machine* m_ = nullptr;
  Periodic slice_;
  KeyScript keys_;
  Outputs outputs_;
  WavWriter& wav_ = outputs_.wav();
  LogWriter& log_ = outputs_.log();
  std::vector<std::int16_t> audio_;
  std::function<void(const std::string&)> note_;
  std::string output_error_;  // the first output failure of the run
  std::string end_reason_;    // what ended the run before its time, or ""
  bool wav_full_said_ = false;
  int exit_status_ = 0;
  ns_t next_sync_ = 0;          // the virtual time at which the files are next brought up to date
};

}  // namespace vpc::host
