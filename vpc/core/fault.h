// How the machine leaves the program: a DOS terminate, a protection fault caught by the
// extender, or the host's run limit. Each unwinds back to the program shell's main().
#pragma once
#include <string>

namespace vpc {

// DOS terminate (INT 21h 4Ch) or an equivalent exit: the program's exit status.
struct Terminate {
  int status;
};

// A fault the real machine would have raised (access outside a segment or outside memory,
// a jump through an empty vector, a halt with nothing left to wake the machine). The shell
// prints the message and ends with kFaultStatus.
struct Fault {
  std::string message;
};
constexpr int kFaultStatus = 3;

// The host ended the run (headless run limit reached, window closed): exit status 0.
struct HostStop {
  int status = 0;
};

[[noreturn]] void fault(const std::string& message);

}  // namespace vpc
