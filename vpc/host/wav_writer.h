// A WAV file of 16-bit stereo PCM, written as the run goes; the sizes in the header are filled
// in when the file is closed.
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
  // Writes the header's sizes and closes; false when anything failed on the way.
  bool close();
  bool is_open() const { return f_ != nullptr; }
  std::uint64_t frames() const { return frames_; }
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what);
  std::FILE* f_ = nullptr;
  std::string path_;
  int rate_ = 0;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
  std::string error_;
  std::string buf_;
};

}  // namespace vpc::host
