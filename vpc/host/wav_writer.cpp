#include "vpc/host/wav_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vpc::host {

namespace {

void put16(std::string& b, std::uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// The canonical 44-byte header of a PCM WAV file with `data_bytes` of samples.
std::string header(int rate, std::uint32_t data_bytes) {
  std::string h;
  h += "RIFF";
  put32(h, 36 + data_bytes);
  h += "WAVEfmt ";
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, 2);  // channels
  put32(h, static_cast<std::uint32_t>(rate));
  put32(h, static_cast<std::uint32_t>(rate) * 4);  // bytes per second
  put16(h, 4);                                      // bytes per frame
  put16(h, 16);                                     // bits per sample
  h += "data";
  put32(h, data_bytes);
  return h;
}

}  // namespace

WavWriter::~WavWriter() { close(); }

void WavWriter::fail(const char* what) {
  if (!failed_) error_ = "cannot " + std::string(what) + " " + path_ + ": " + std::strerror(errno);
  failed_ = true;
}

bool WavWriter::open(const std::string& path, int rate) {
  close();
  path_ = path;
  frames_ = 0;
  failed_ = false;
  error_.clear();
  rate_ = rate;
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    fail("create");
    return false;
  }
  const std::string h = header(rate, 0);
  if (std::fwrite(h.data(), 1, h.size(), f_) != h.size()) fail("write");
  return !failed_;
}

void WavWriter::write(const std::int16_t* samples, std::size_t frames) {
  if (!f_ || failed_ || frames == 0) return;
  buf_.clear();
  buf_.reserve(frames * 4);
  for (std::size_t i = 0; i < frames * 2; ++i) put16(buf_, static_cast<std::uint16_t>(samples[i]));
  if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) fail("write");
  frames_ += frames;
}

std::string WavWriter::current_header() const {
  // A RIFF file cannot say more than 4 GB; a longer run keeps the largest size it can state.
  const std::uint64_t bytes = frames_ * 4;
  const std::uint32_t data_bytes =
      bytes > 0xFFFFFFFFull - 36 ? static_cast<std::uint32_t>(0xFFFFFFFFull - 36) : static_cast<std::uint32_t>(bytes);
  return header(rate_, data_bytes);
}

void WavWriter::sync() {
  if (!f_ || failed_) return;
  if (std::fflush(f_) != 0) return fail("write");
  // The header is rewritten in place; the stream's position stays at the end of the samples.
  const std::string h = current_header();
  if (::pwrite(::fileno(f_), h.data(), h.size(), 0) == static_cast<ssize_t>(h.size())) return;
  // A pipe or a terminal takes the samples as they come; only close() tells it cannot take the
  // header's sizes.
  if (errno != ESPIPE) fail("write");
}

bool WavWriter::close() {
  if (!f_) return !failed_;
  const std::string h = current_header();
  if (!failed_ && (std::fseek(f_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), f_) != h.size()))
    fail("write");
  if (std::fclose(f_) != 0) fail("write");
  f_ = nullptr;
  return !failed_;
}

}  // namespace vpc::host
