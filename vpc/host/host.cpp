#include "vpc/host/host.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "vpc/host/png_writer.h"
#include "vpc/host/signals.h"

namespace vpc::host {

namespace {

// A message as one field of a log line: no tab or line break of a file name splits the line.
std::string as_field(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return s;
}

}  // namespace

Host::Host(const HostOptions& opts) : opts_(opts) {}

Host::~Host() {
  if (m_) m_->vga.set_frame_sink(nullptr);
}

ReaderWait Host::reader_wait() const {
  return {note_, [] { return stop_signal() != 0; }};
}

std::string Host::open_outputs() {
  // What this call creates is taken away again when an output cannot be opened, so that a
  // refused run leaves no empty frame directory, index or WAV behind.
  namespace fs = std::filesystem;
  std::vector<fs::path> created;
  const auto note_new = [&created](const std::string& path) {
    std::error_code ec;
    if (!path.empty() && !fs::exists(fs::symlink_status(path, ec))) created.emplace_back(path);
  };
  note_new(opts_.frames_dir);
  if (!opts_.frames_dir.empty()) note_new((fs::path(opts_.frames_dir) / "frames.tsv").string());
  note_new(opts_.wav_path);
  note_new(opts_.log_path);
  std::string err = open_each_output();
  if (!err.empty()) {
    index_.close();
    wav_.close();
    log_.close();
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      std::error_code ec;
      if (fs::is_regular_file(fs::symlink_status(*it, ec)) || fs::is_empty(*it, ec)) fs::remove(*it, ec);
    }
  }
  return err;
}

std::string Host::open_each_output() {
  const ReaderWait wait = reader_wait();
  if (!opts_.frames_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(opts_.frames_dir, ec);
    if (!std::filesystem::is_directory(opts_.frames_dir))
      return "cannot create the frame directory " + opts_.frames_dir +
             (ec ? ": " + ec.message() : std::string());
    // Without its index (a fifo whose wait was given up) no frame is written.
    if (index_.open((std::filesystem::path(opts_.frames_dir) / "frames.tsv").string(), wait))
      index_.write("retrace\ttime_ms\twidth\theight\trefresh_hz\n");
    if (!index_.error().empty()) return index_.error();
  }
  // An output whose wait for a reader was given up stays closed; the others open all the same,
  // so that the run, ending at once, still leaves them complete.
  if (!opts_.wav_path.empty() && !wav_.open(opts_.wav_path, AudioBus::kRate, wait) && !wav_.error().empty())
    return wav_.error();
  if (!opts_.log_path.empty() && !log_.open(opts_.log_path, wait) && !log_.error().empty()) return log_.error();
  return "";
}

bool Host::writes_to(int fd) const {
  return wav_.file().same_file_as(fd) || log_.file().same_file_as(fd) || index_.same_file_as(fd);
}

int Host::final_status(int status, const std::string& output_error) {
  return output_error.empty() || status != 0 ? status : kUsageStatus;
}

RunResult Host::run(Machine& m, int (*entry)()) {
  RunResult r;
  start(m);
  try {
    // A stop asked for while the machine was being built ends the run before it begins.
    if (const int sig = stop_signal()) throw HostStop{128 + sig};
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
    if (!h.sync_index()) h.fail(h.index_.error());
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
      before_note();
      if (note_)
        note_("the recording in " + wav_.path() + " stopped at the WAV format's 4 GiB limit, after " + seconds +
              " s of sound; the run goes on");
    }
  }
  play(audio_.data(), frames, m.now());
  return written;
}

bool Host::writes(std::uint64_t number) const {
  return index_.is_open() && number % static_cast<std::uint64_t>(opts_.frame_every) == 0;
}

bool Host::wants(std::uint64_t number) { return shows_frames() || writes(number); }

void Host::frame(const Frame& f) {
  if (writes(f.number))
    if (const std::string err = write_frame(f); !err.empty()) fail(err);
  if (shows_frames()) show(f);
}

std::string Host::write_frame(const Frame& f) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(f.number));
  if (std::string err = write_png((std::filesystem::path(opts_.frames_dir) / name).string(), f, reader_wait());
      !err.empty())
    return err;
  const double hz = 1e9 * static_cast<double>(f.period_den) / static_cast<double>(f.period_num);
  char line[160];
  std::snprintf(line, sizeof line, "%llu\t%lld.%03lld\t%d\t%d\t%.3f\n", static_cast<unsigned long long>(f.number),
                static_cast<long long>(f.time / kNsPerMs), static_cast<long long>(f.time % kNsPerMs / kNsPerUs),
                f.width, f.height, hz);
  index_lines_ += line;
  return "";
}

bool Host::sync_index() {
  if (!index_.is_open() || index_lines_.empty()) return index_.error().empty();
  const bool ok = index_.write(index_lines_);
  index_lines_.clear();
  return ok;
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
  note_failure(sync_index() && index_.close(), index_.error());
  note_failure(wav_.close(), wav_.error());
  m.runs.end(m.log, m.now());
  // The status is settled here, once: a stop noted by now is the run's end, the exit line says
  // so and the program ends by the signal; one noted later is not counted, so the program ends
  // with the status its log gives.
  if (const int sig = settle_stop()) status = 128 + sig;
  exit_status_ = final_status(status, err);
  std::vector<std::string> exit{EventLog::dec(exit_status_)};
  if (!err.empty()) exit.push_back(as_field(err));
  m.log.add(m.now(), "exit", exit);
  log_.flush(m.log);
  note_failure(log_.close(), log_.error());
  return err;
}

}  // namespace vpc::host
