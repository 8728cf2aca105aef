// A WAV file of 16-bit stereo PCM, written as the run goes. The header's sizes are brought up to
// date by sync() (the host calls it once a virtual second) and by close(), so that a file left by
// a run killed outright still plays up to its last sync.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace vpc::host {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file; false (and error()) when it cannot be.
  bool open(const std::string& path, int rate);
  // Appends interleaved stereo frames.
  void write(const std::int16_t* samples, std::size_t frames);
  // Puts what is written on disk and writes the header's sizes for it.
  void sync();
  // Writes the header's sizes and closes; false when anything failed on the way.
  bool close();
  bool is_open() const { return f_ != nullptr; }
  std::uint64_t frames() const { return frames_; }
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what);
  // The header for the frames written so far.
  std::string current_header() const;
  std::FILE* f_ = nullptr;
  std::string path_;
  int rate_ = 0;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
  std::string error_;
  std::string buf_;
};

}  // namespace vpc::host
