// Writes the machine's event log lines to a file. The lines gather in memory and reach the file
// in one write at each sync() (the host calls it once a virtual second) and at close(), so that
// a run killed outright leaves a log of whole lines, complete up to its last sync.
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
  // Takes the lines the log holds.
  void flush(EventLog& log);
  // Writes the lines taken so far to the file.
  void sync();
  bool close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what);
  std::FILE* f_ = nullptr;
  std::string path_;
  bool failed_ = false;
  std::string error_;
  std::string pending_;  // lines taken and not yet written
};

}  // namespace vpc::host
