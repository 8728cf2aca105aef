// The headless host: virtual time runs flat out. Every host slice (10 ms of virtual time) it
// pulls the audio bus (into the WAV file), writes the event log's new lines and lets a derived
// host do its own work; every Nth frame goes to a PNG file, listed in DIR/frames.tsv (retrace
// number, virtual time of the capture in ms, width, height, refresh rate in Hz, so that the
// frames of modes with different refresh rates can be joined with the WAV); the run limit stops
// the machine at exactly its virtual time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vpc/devices/vga/vga.h"
#include "vpc/host/keys.h"
#include "vpc/host/log_writer.h"
#include "vpc/host/options.h"
#include "vpc/host/wav_writer.h"
#include "vpc/machine/machine.h"

namespace vpc::host {

class HeadlessHost : public FrameSink {
 public:
  static constexpr ns_t kSlice = 10 * kNsPerMs;

  explicit HeadlessHost(const HostOptions& opts);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Creates the output files and the frame directory: "" or what went wrong.
  std::string open_outputs();
  // Hooks the host into the machine: slices, run limit, scripted keys, frames, log.
  void start(Machine& m);
  // After the program has ended with `status`: the audio up to now, the `exit` event, the
  // outputs closed. Returns "" or the first output failure of the run.
  std::string finish(Machine& m, int status);

  // True when a person can type keys into the run (the window).
  virtual bool live_keys() const { return false; }

  bool wants(std::uint64_t number) override;
  void frame(const Frame& f) override;

 protected:
  // The new audio of a slice (interleaved stereo, 48 kHz; possibly none), which brings the
  // sound up to virtual time `now`.
  virtual void play(const std::int16_t* samples, std::size_t frames, ns_t now);
  // Called at the end of every slice.
  virtual void slice_done(Machine& m);
  // Called from finish() before the outputs close.
  virtual void end(Machine& m);

  const HostOptions& opts_;

 private:
  static void on_slice(void* ctx);
  static void on_stop(void* ctx);
  void pull(Machine& m);

  Machine* m_ = nullptr;
  Periodic slice_;
  KeyScript keys_;
  WavWriter wav_;
  LogWriter log_;
  std::vector<std::int16_t> audio_;
  std::string frame_error_;
  std::FILE* index_ = nullptr;  // DIR/frames.tsv
};

}  // namespace vpc::host
