#include "vpc/host/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vpc::host {

namespace {

constexpr std::size_t kHeaderBytes = 44;
// Samples gather up to this many bytes before they are written.
constexpr std::size_t kBufferBytes = 64 * 1024;
// The RIFF and data sizes of a stream, whose length is not known when its header goes out.
constexpr std::uint32_t kStreamSize = 0xFFFFFFFF;

void put16(std::string& b, std::uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// The canonical 44-byte header of a 16-bit stereo PCM WAV file.
std::string header(int rate, std::uint32_t riff_bytes, std::uint32_t data_bytes) {
  std::string h;
  h += "RIFF";
  put32(h, riff_bytes);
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

// The header of a file with `data_bytes` of samples (at most kMaxDataBytes).
std::string file_header(int rate, std::uint64_t data_bytes) {
  return header(rate, static_cast<std::uint32_t>(36 + data_bytes), static_cast<std::uint32_t>(data_bytes));
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::start(int rate, std::uint64_t max_data_bytes) {
  rate_ = rate;
  max_ = std::min(max_data_bytes, kMaxDataBytes) / 4 * 4;
  taken_ = 0;
  full_ = false;
  buf_.clear();
  // A header that cannot be written whole is cut off again: the file stays empty.
  if (out_.start() && out_.write_whole(out_.rewritable() ? file_header(rate, 0) : header(rate, kStreamSize, kStreamSize)))
    return true;
  out_.close();
  return false;
}

bool WavWriter::write(const std::int16_t* samples, std::size_t frames) {
  if (!out_.is_open() || !out_.started()) return error().empty();
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, (max_ - taken_) / 4));
  const std::size_t at = buf_.size();
  buf_.resize(at + n * 4);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(buf_.data() + at, samples, n * 4);
  } else {
    for (std::size_t i = 0; i < n * 2; ++i) {
      const auto v = static_cast<std::uint16_t>(samples[i]);
      buf_[at + 2 * i] = static_cast<char>(v & 0xFF);
      buf_[at + 2 * i + 1] = static_cast<char>(v >> 8);
    }
  }
  taken_ += n * 4;
  if (max_ - taken_ < 4) {
    full_ = true;
    return close();
  }
  return buf_.size() < kBufferBytes || put_buffer();
}

bool WavWriter::put_buffer() {
  const bool ok = out_.write(buf_);
  buf_.clear();
  return ok || failed();
}

bool WavWriter::failed() {
  // The file ends with the whole frames that reached it, and its header states them: a cut
  // after a partial write, or a full disk, still leaves a WAV whose sizes match its bytes.
  if (out_.rewritable() && out_.written() >= kHeaderBytes) {
    const std::uint64_t data = (out_.written() - kHeaderBytes) / 4 * 4;
    if (out_.truncate(static_cast<off_t>(kHeaderBytes + data))) out_.write_at(file_header(rate_, data), 0);
  }
  out_.close();
  return false;
}

bool WavWriter::sync() {
  if (!out_.is_open() || !out_.started()) return error().empty();
  if (!buf_.empty() && !put_buffer()) return false;
  if (!out_.rewritable()) return true;
  return out_.write_at(file_header(rate_, out_.written() - kHeaderBytes), 0) || failed();
}

bool WavWriter::close() {
  if (!out_.is_open()) return error().empty();
  // A file held for a run that never began is left as it was (sync() writes nothing).
  return sync() && out_.close();
}

}  // namespace vpc::host
