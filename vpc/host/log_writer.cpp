#include "vpc/host/log_writer.h"

namespace vpc::host {

bool LogWriter::start() {
  pending_.clear();
  if (out_.start()) return true;
  out_.close();
  return false;
}

void LogWriter::flush(EventLog& log) {
  if (log.lines().empty()) return;
  const auto lines = log.take();
  if (!out_.is_open()) return;
  for (const std::string& l : lines) {
    pending_ += l;
    pending_ += '\n';
  }
}

bool LogWriter::sync() {
  if (!out_.is_open()) return out_.error().empty();
  if (pending_.empty()) return true;
  const bool ok = out_.write_whole(pending_);
  pending_.clear();
  if (!ok && !out_.rewritable()) out_.close();
  return ok;
}

bool LogWriter::close() {
  if (!out_.is_open()) return out_.error().empty();
  sync();
  return out_.close();
}

}  // namespace vpc::host
