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
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) fail("create");
  return f_ != nullptr;
}

void LogWriter::flush(EventLog& log) {
  if (log.lines().empty()) return;
  const auto lines = log.take();
  if (!f_ || failed_) return;
  for (const std::string& l : lines) {
    if (std::fwrite(l.data(), 1, l.size(), f_) != l.size() || std::fputc('\n', f_) == EOF) {
      fail("write");
      return;
    }
  }
}

bool LogWriter::close() {
  if (!f_) return !failed_;
  if (std::fclose(f_) != 0) fail("write");
  f_ = nullptr;
  return !failed_;
}

}  // namespace vpc::host
