// Writes the machine's event log lines to a file as they are produced.
#pragma once
#include <cstdio>
#include <string>

#include "vpc/core/event_log.h"

namespace vpc::host {

class LogWriter {
 public:
  LogWriter() = default;
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  bool open(const std::string& path);
  // Moves the lines the log holds into the file.
  void flush(EventLog& log);
  bool close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what);
  std::FILE* f_ = nullptr;
  std::string path_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace vpc::host
