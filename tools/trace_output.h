// The trace tools' standard output, which carries the trace.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/module_file.h"

namespace tools {

// The trace on the standard output. A write that fails (a full device, the file size limit; a
// closed pipe where SIGPIPE is ignored, else the signal ends the tool as it ends any filter) ends
// the trace: the tool then says so in one line and ends with kBadInput, never with 0 for a trace
// it lost.
class TraceOutput {
 public:
  // A write past the file size limit fails with EFBIG and is said like any failed write: the
  // tool ignores SIGXFSZ from its start (module_file.h).
  explicit TraceOutput(const char* tool) : tool_(tool) {}

  // Writes `text` unless an earlier write failed; false once one has.
  bool put(std::string_view text) {
    if (error_ == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno ? errno : EIO;
    return error_ == 0;
  }
  bool failed() const { return error_ != 0; }
  // The status to end with once the trace is done: `status`, or kBadInput after one line on
  // stderr when the trace, flushed now, did not all reach the standard output.
  int finish(int status) {
    if (error_ == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) error_ = errno ? errno : EIO;
    return error_ == 0 ? status : unwritable_stdout(tool_, error_);
  }

 private:
  const char* tool_;
  int error_ = 0;
};

}  // namespace tools
