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

  // Creates the file: false (and error()) when it cannot be; false with an empty error() when
  // the wait for a fifo's reader was given up.
  bool open(const std::string& path, const ReaderWait& wait = {}) {
    return out_.claim(path, wait) && out_.lock() && start();
  }
  // The second half of open(), for a file() already claimed and locked: empties the file.
  bool start();
  // Takes the lines the log holds.
  void flush(EventLog& log);
  // Writes the lines taken so far to the file; false when that failed (error()).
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
