#include "vpc/host/log_writer.h"

#include <cerrno>
#include <cstring>

namespace vpc::host {

LogWriter::~LogWriter() { close(); }

void LogWriter::fail(const char* what) {
  if (!failed_) error_ = "cannot " + std::string(what) + " " + path_ + ": " + std::strerror(errno);
  failed_ = true;
}

bool LogWriter::open(const std::string& path) {
  close();
  path_ = path;
  failed_ = false;
  error_.clear();
  pending_.clear();
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    fail("create");
    return false;
  }
  // sync() hands the file whole lines in one write; no buffer of the stream's splits them.
  std::setvbuf(f_, nullptr, _IONBF, 0);
  return true;
}

void LogWriter::flush(EventLog& log) {
  if (log.lines().empty()) return;
  const auto lines = log.take();
  if (!f_ || failed_) return;
  for (const std::string& l : lines) {
    pending_ += l;
    pending_ += '\n';
  }
}

void LogWriter::sync() {
  if (!f_ || failed_ || pending_.empty()) return;
  if (std::fwrite(pending_.data(), 1, pending_.size(), f_) != pending_.size()) fail("write");
  pending_.clear();
}

bool LogWriter::close() {
  if (!f_) return !failed_;
  sync();
  if (std::fclose(f_) != 0) fail("write");
  f_ = nullptr;
  return !failed_;
}

}  // namespace vpc::host
