#include "vpc/host/host.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "vpc/host/signals.h"

namespace vpc::host {

Host::Host(const HostOptions& opts) : opts_(opts), outputs_(opts) {}

Host::~Host() {
  if (m_) m_->vga.set_frame_sink(nullptr);
}

ReaderWait Host::reader_wait() const {
  return {note_, [] { return stop_signal() != 0; }};
}

std::string Host::open_outputs() {
  const std::string refused = outputs_.hold(reader_wait());
  // A stop signal that came while the outputs were being held (a wait for a fifo's reader, or
  // any step before it): the run does not begin, and changes nothing.
  if (!outputs_.held() || stop_signal() != 0) {
    outputs_.release();
    return refused;
  }
  // A failure from here on is the run's first failed write: the run ends as soon as it begins.
  output_error_ = outputs_.begin();
  if (outputs_.writes_to_terminal()) quiet();
  return "";
}

bool Host::writes_to(int fd) const { return outputs_.writes_to(fd); }

int Host::final_status(int status, const std::string& output_error) {
  return output_error.empty() || status != 0 ? status : kUsageStatus;
}

RunResult Host::run(Machine& m, int (*entry)()) {
  RunResult r;
  start(m);
  try {
    // A stop asked for while the machine was being built ends the run before it begins, as does
    // an output that could not be started.
    if (const int sig = stop_signal()) throw HostStop{128 + sig};
    if (!output_error_.empty()) throw HostStop{kUsageStatus};
    r.status = entry();
  } catch (const Terminate& t) {
    r.status = t.status;
  } catch (const HostStop& s) {
    r.status = s.status;
  } catch (const Fault& f) {
    r.status = kFaultStatus;
    r.fault = f.message;
  } catch (const std::exception& e) {
    r.status = kFaultStatus;
    r.fault = e.what();
  }
  if (r.fault) {
    note_end_reason(*r.fault);
    tell(*r.fault);
  }
  r.output_error = finish(m, r.status);
  r.status = exit_status_;
  return r;
}

void Host::start(Machine& m) {
  m_ = &m;
  m.log.enable(log_.is_open());
  m.vga.set_frame_sink(this);
  keys_.start(m, opts_.keys, !live_keys());
  slice_.start(m.sched, kSlice, kSlice, 1, &on_slice, this);
  next_sync_ = m.now() + kNsPerSecond;
  if (opts_.run_limit > 0) m.sched.at(opts_.run_limit, &on_stop, this);
}

void Host::note_end_reason(const std::string& why) {
  if (end_reason_.empty()) end_reason_ = why;
}

void Host::tell(const std::string& line) {
  before_note();
  if (note_) note_(line);
}

void Host::fail(const std::string& why) {
  if (output_error_.empty()) output_error_ = why;
  throw HostStop{kUsageStatus};
}

void Host::on_slice(void* ctx) {
  auto& h = *static_cast<Host*>(ctx);
  Machine& m = *h.m_;
  h.slice_.rearm(m.sched);
  if (!h.pull(m)) h.fail(h.wav_.error());
  h.log_.flush(m.log);
  // Once a virtual second the files on disk are made whole up to now, so that a run killed
  // outright (SIGKILL, a lost display) leaves a WAV that plays and a log up to that second.
  if (m.now() >= h.next_sync_) {
    h.next_sync_ += kNsPerSecond;
    if (!h.wav_.sync()) h.fail(h.wav_.error());
    if (!h.log_.sync()) h.fail(h.log_.error());
  }
  // Ctrl-C, SIGTERM or SIGHUP: the run ends here, with its files complete (status 128 + signal).
  if (const int sig = stop_signal()) throw HostStop{128 + sig};
  h.pace(m);
}

void Host::on_stop(void*) { throw HostStop{0}; }

bool Host::pull(Machine& m) {
  audio_.clear();
  const std::size_t frames = m.audio.pull_until(m.now(), audio_);
  bool written = true;
  if (frames > 0 && wav_.is_open()) {
    written = wav_.write(audio_.data(), frames);
    if (wav_.full() && !wav_full_said_) {
      wav_full_said_ = true;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(wav_.frames()) / AudioBus::kRate);
      tell("the recording in " + wav_.path() + " stopped at the WAV format's 4 GiB limit, after " + seconds +
           " s of sound; the run goes on");
    }
  }
  play(audio_.data(), frames, m.now());
  return written;
}

bool Host::writes(std::uint64_t number) const {
  return outputs_.index().is_open() && number % static_cast<std::uint64_t>(opts_.frame_every) == 0;
}

bool Host::wants(std::uint64_t number) { return shows_frames() || writes(number); }

void Host::frame(const Frame& f) {
  if (writes(f.number))
    if (const std::string err = write_frame(f); !err.empty()) fail(err);
  if (shows_frames()) show(f);
}

std::string Host::write_frame(const Frame& f) {
  if (std::string err = outputs_.frames().write(f); !err.empty()) return err;
  const double hz = 1e9 * static_cast<double>(f.period_den) / static_cast<double>(f.period_num);
  char line[160];
  std::snprintf(line, sizeof line, "%llu\t%lld.%03lld\t%d\t%d\t%.3f\n", static_cast<unsigned long long>(f.number),
                static_cast<long long>(f.time / kNsPerMs), static_cast<long long>(f.time % kNsPerMs / kNsPerUs),
                f.width, f.height, hz);
  // The frame's line follows it at once: every line of the index names a whole frame, and a
  // run killed outright leaves at most its last frame unlisted. It keeps whole lines only: a
  // line that cannot be written is cut off again, and its frame removed.
  OutputFile& index = outputs_.index();
  if (index.write_whole(line)) return "";
  outputs_.frames().remove_frame(f.number);
  return index.error();
}

std::string Host::finish(Machine& m, int status) {
  pull(m);
  end(m);
  m.vga.set_frame_sink(nullptr);
  slice_.stop(m.sched);
  m_ = nullptr;
  // The sound and the frame index are closed before the log's last line, which tells how the
  // run ended, the outputs included.
  std::string err = output_error_;
  const auto note_failure = [&err](bool ok, const std::string& why) {
    if (!ok && err.empty()) err = why;
  };
  OutputFile& index = outputs_.index();
  note_failure(index.close(), index.error());
  note_failure(wav_.close(), wav_.error());
  // The failure is said before the exit line is composed: a stop that comes while a stalled
  // standard error holds the message back is then the run's end, and the line says so.
  const bool said = !err.empty();
  if (said) tell(err);
  m.runs.end(m.log, m.now());
  // The run's ending is settled here, once: a stop noted by now is the run's end, the exit line
  // says so and the program ends by the signal; one noted later is not counted, so the program
  // ends with the status its log gives.
  if (const int sig = settle_stop()) status = 128 + sig;
  // The log's own last lines could not be written: the run has failed after all. The exit line
  // alone says so, wherever the log can still take a line (it was cut back to its last whole
  // line).
  bool line_in_log = write_exit_line(m, status, err);
  if (!line_in_log) {
    note_failure(false, log_.error());
    line_in_log = write_exit_line(m, status, err);
  }
  // Data the system reports lost at the close fails the run too, though no line can say so.
  note_failure(log_.close(), log_.error());
  // The log's own failure is known only now, and is said after its exit line.
  if (!said && !err.empty()) tell(err);
  // A stream that a stop cut off took what was still to reach it with it, the exit line
  // included; a log that failed holds no exit line either: the stop ends the run, even one
  // that came after the exit line was composed (while the log's failure was being said, say).
  bool no_line = !line_in_log;
  for (const OutputFile* f : {&index, &wav_.file(), &log_.file()}) no_line = no_line || f->cut();
  if (no_line)
    if (const int sig = count_late_stop()) status = 128 + sig;
  exit_status_ = final_status(status, err);
  return err;
}

bool Host::write_exit_line(Machine& m, int status, const std::string& err) {
  std::vector<std::string> exit{EventLog::dec(final_status(status, err))};
  // The first thing that went wrong: an output that failed during the run (`err` then), what
  // ended it (a machine fault, a lost display), or an output that failed as the run was closed.
  const std::string& why = output_error_.empty() && !end_reason_.empty() ? end_reason_ : err;
  if (!why.empty()) exit.push_back(EventLog::field(why));
  m.log.add(m.now(), "exit", exit);
  return log_.write_last(m.log);
}

}  // namespace vpc::host
