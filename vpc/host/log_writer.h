// Writes the machine's event log lines to a file. The lines gather in memory and reach the file
// in one write at each sync() (the host calls it once a virtual second) and at close(), so that
// a run killed outright leaves a log of whole lines, complete up to its last sync.
#pragma once
#include <string>

#include "vpc/core/event_log.h"
#include "vpc/host/output_file.h"

namespace vpc::host {

class LogWriter {
 public:
  LogWriter() = default;
  ~LogWriter() { close(); }
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Empties the file(), claimed and locked, for the run.
  bool start();
  // Takes the lines the log holds.
  void flush(EventLog& log);
  // Writes the lines taken so far to the file; false when that failed (error()). The lines are
  // then dropped, and the file keeps its whole lines: a file is cut back to its size before
  // them and stays open, so that a last line may still be tried; a stream is closed.
  bool sync();
  bool close();
  bool is_open() const { return out_.is_open(); }
  const std::string& error() const { return out_.error(); }
  const OutputFile& file() const { return out_; }
  OutputFile& file() { return out_; }

 private:
  OutputFile out_;
  std::string pending_;  // lines taken and not yet written
};

}  // namespace vpc::host
