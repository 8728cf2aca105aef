// Writes the machine's event log lines to a file. The lines gather in memory and reach the file
// in one write at each sync() (the host calls it once a virtual second) and at close(), so that
// a run killed outright leaves a log of whole lines, complete up to its last sync. After a write
// that failed, the log takes no more lines but its last, the exit line: a log has no gap.
#pragma once
#include <string>
#include <vector>

#include "vpc/core/event_log.h"
#include "vpc/host/output_file.h"

namespace vpc::host {

class LogWriter {
 public:
  LogWriter() = default;
  ~LogWriter() { close(); }
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Takes the lines the log holds (dropped after a failed write).
  void flush(EventLog& log);
  // Takes the log's last lines, the last of them the run's exit line, and writes them: false
  // when that failed (error()). After a failed write the exit line alone is kept.
  bool write_last(EventLog& log);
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
  // Adds the lines to those to be written.
  void keep(const std::vector<std::string>& lines);
  OutputFile out_;
  std::string pending_;  // lines taken and not yet written
  bool failed_ = false;  // a write has failed: only the exit line may follow
};

}  // namespace vpc::host
