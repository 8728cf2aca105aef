/*
 * Moves event-log lines into one pending string that sync() writes whole. After a write fails,
 * flush() drops what it takes, and write_last() keeps only the final line.
 */
#include "vpc/host/log_writer.h"

namespace vpc::host {

void LogWriter::keep(const std::vector<std::string>& lines) {
  if (!out_.is_open()) return;
  for (const std::string& l : lines) {
    pending_ += l;
    pending_ += '\n';
  }
}

void LogWriter::flush(EventLog& log) {
  if (log.lines().empty()) return;
  const auto lines = log.take();
  if (!failed_) keep(lines);
}

bool LogWriter::sync() {
  if (!out_.is_open()) return out_.error().empty();
  if (pending_.empty()) return true;
  const bool ok = out_.write_whole(pending_);
  pending_.clear();
  if (!ok) {
    failed_ = true;
    if (!out_.rewritable()) out_.close();
  }
  return ok;
}

bool LogWriter::write_last(EventLog& log) {
  std::vector<std::string> lines = log.take();
  // After a failure only the last line taken, the exit line, is kept. The guard on empty matters:
  // end() - 1 of an empty vector would come before begin().
  if (failed_ && !lines.empty()) lines.erase(lines.begin(), lines.end() - 1);
  keep(lines);
  return sync();
}

bool LogWriter::close() {
  if (!out_.is_open()) return out_.error().empty();
  sync();
  return out_.close();
}

}  // namespace vpc::host
