// The program shell: command line, machine, host, entry point, exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "vpc/host/headless.h"
#include "vpc/host/options.h"
#include "vpc/host/output_paths.h"
#include "vpc/host/program.h"
#include "vpc/host/signals.h"
#include "vpc/host/standard_streams.h"
#include "vpc/host/window.h"
#include "vpc/machine/machine.h"

namespace vpc::host {

namespace {

// data/<name> in the directory of the running executable.
std::string default_data_dir(const char* argv0, const char* data_name) {
  std::filesystem::path exe;
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = '\0';
    exe = buf;
  } else {
    exe = argv0 ? argv0 : ".";
  }
  return (exe.parent_path() / "data" / data_name).string();
}

void say(const ProgramInfo& info, const std::string& message) { say_line(info.name, message); }

// The standard stream `fd` on /dev/null from now on; left as it is when that cannot be opened.
void quiet_standard_stream(int fd) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, fd);
  ::close(null);
}

}  // namespace

int run_program(int argc, char** argv, const ProgramInfo& info) {
  ignore_file_size_signal();
  if (!open_closed_standard_streams()) {
    say(info, "a standard stream is closed and cannot be opened on /dev/null");
    return kUsageStatus;
  }
  HostOptions opts;
  MachineConfig cfg;
  const std::string err = parse_options(argc, argv, info, opts, cfg);
  if (!err.empty()) {
    say(info, err);
    return kUsageStatus;
  }
  if (opts.help || opts.version) {
    const std::string text = opts.help ? usage(info) : std::string(info.name) + " " + info.version + "\n";
    // The text is the whole of what was asked for: one that does not reach the standard output
    // (a full disk) is a failure, not a success. A closed pipe ends the program by SIGPIPE, as
    // it ends any filter (SIGPIPE is ignored only once a run is set up), or, where the program
    // was started with SIGPIPE ignored, fails here the same way.
    errno = 0;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      say(info, std::string("cannot write the standard output: ") + std::strerror(errno != 0 ? errno : EIO));
      return kUsageStatus;
    }
    return 0;
  }
  if (opts.data_dir.empty() && info.data_name) {
    cfg.data_dir = default_data_dir(argc > 0 ? argv[0] : nullptr, info.data_name);
    std::error_code ec;
    if (!std::filesystem::is_directory(cfg.data_dir, ec)) {
      say(info, "the data directory " + cfg.data_dir + " does not exist (build the data, or give one with --data DIR)");
      return kUsageStatus;
    }
  } else if (!opts.data_dir.empty()) {
    std::error_code ec;
    const auto type = std::filesystem::status(opts.data_dir, ec).type();
    if (type != std::filesystem::file_type::directory) {
      say(info, "data directory '" + opts.data_dir + "' " +
                    (type == std::filesystem::file_type::not_found || ec ? "does not exist" : "is not a directory"));
      return kUsageStatus;
    }
    cfg.data_dir = opts.data_dir;
  }
  if (const std::string clash = check_output_paths(opts, info.data_name ? cfg.data_dir : ""); !clash.empty()) {
    say(info, clash);
    return kUsageStatus;
  }

  catch_stop_signals();
  std::unique_ptr<Host> host;
  if (!opts.headless) {
    std::string why, fit_note;
    host = open_window_host(opts, info.name, why, fit_note);
    if (!host) say(info, why + "; running headless");
    else if (!why.empty()) say(info, why + "; the window runs without sound, at the wall clock's pace");
    if (!fit_note.empty()) say(info, fit_note);
  }
  if (!host) host = std::make_unique<HeadlessHost>(opts, Progress::stderr_terminal());
  host->set_notes([&info](const std::string& note) { say(info, note); });
  // A run refused, or stopped while its outputs were being held (a wait for a fifo's reader,
  // say), has not begun and changed nothing. A stop that came by then, or while a stalled
  // standard error held the refusal back, ends the program by the signal.
  const std::string out_err = host->open_outputs();
  if (!out_err.empty()) say(info, out_err);
  if (!host->begun()) {
    host.reset();
    end_by_stop_signal();
    return kUsageStatus;
  }
  // An output on the standard output or standard error (--wav /dev/stdout, --log run.txt with
  // 2>run.txt) has that file to itself: the program's text that would go there, its messages
  // included, goes nowhere, since it would land in the middle of the output's bytes. The log's
  // exit line still gives the reason a run failed.
  if (host->writes_to(STDOUT_FILENO)) quiet_standard_stream(STDOUT_FILENO);
  if (host->writes_to(STDERR_FILENO)) quiet_standard_stream(STDERR_FILENO);

  // Interactive screens (the sound kit's set-up) ask by default only where keys can come: in
  // the window, or from a key script.
  if (host->live_keys() || !opts.keys.empty()) cfg.settings.insert_or_assign("interactive", std::string(1, '1'));
  Machine m(cfg);
  // What the program prints goes to the standard output and error as its messages do: a
  // stalled reader holds the run back until a stop, and no longer than a moment after it.
  m.set_console([](int handle, std::string_view text) {
    write_standard(handle == 2 ? STDERR_FILENO : STDOUT_FILENO, text);
  });
  // The run says its fault or failed write itself, before its log's exit line.
  const RunResult run = host->run(m, info.entry);
  host.reset();
  end_by_stop_signal();
  return run.status;
}

}  // namespace vpc::host
