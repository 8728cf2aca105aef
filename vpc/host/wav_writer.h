// A WAV file of 16-bit stereo PCM, written as the run goes. In a file the header's sizes are
// brought up to date by sync() (the host calls it once a virtual second) and by close(), so that
// a file left by a run killed outright still plays up to its last sync; the header is in the
// file from the moment the run begins. A pipe, a fifo or a terminal gets a stream: its header
// carries the sizes that mean "unknown length" (0xFFFFFFFF), as readers of streamed WAV expect.
// The format cannot state more than 4 GiB: at that limit the recording stops, the file closed
// with an exact header.
#pragma once
#include <cstdint>
#include <string>

#include "vpc/host/output_file.h"

namespace vpc::host {

class WavWriter {
 public:
  // The most sample bytes a WAV file can hold: its RIFF size (36 + the data bytes) is a 32-bit
  // number, and the data is whole frames of 4 bytes.
  static constexpr std::uint64_t kMaxDataBytes = (0xFFFFFFFFull - 36) / 4 * 4;

  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Writes the header to the file(), held and emptied for the run; false (and error()) when it
  // cannot be. `max_data_bytes` is the limit at which the recording stops (rounded down to
  // whole frames).
  bool start(int rate, std::uint64_t max_data_bytes = kMaxDataBytes);
  // Appends interleaved stereo frames, as many as the limit leaves room for; the frame that
  // reaches the limit closes the file. False when a write failed: the file then ends with the
  // whole frames that reached it, and its header says so.
  bool write(const std::int16_t* samples, std::size_t frames);
  // Puts what is written on disk and writes the header's sizes for it.
  bool sync();
  // Writes the header's sizes and closes; false when anything failed on the way.
  bool close();
  bool is_open() const { return out_.is_open(); }
  // True once the recording has stopped at the limit.
  bool full() const { return full_; }
  // The frames taken (those past the limit are not).
  std::uint64_t frames() const { return taken_ / 4; }
  const std::string& error() const { return out_.error(); }
  const std::string& path() const { return out_.path(); }
  const OutputFile& file() const { return out_; }
  OutputFile& file() { return out_; }

 private:
  bool put_buffer();
  bool failed();
  OutputFile out_;
  int rate_ = 0;
  std::uint64_t max_ = 0;
  std::uint64_t taken_ = 0;  // sample bytes taken, written or in buf_
  bool full_ = false;
  std::string buf_;  // sample bytes not yet written
};

}  // namespace vpc::host
