#include "vpc/host/host.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "vpc/host/png_writer.h"
#include "vpc/host/signals.h"

namespace vpc::host {

Host::Host(const HostOptions& opts) : opts_(opts) {}

Host::~Host() {
  if (m_) m_->vga.set_frame_sink(nullptr);
  if (index_) std::fclose(index_);
}

std::string Host::open_outputs() {
  if (!opts_.frames_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(opts_.frames_dir, ec);
    if (!std::filesystem::is_directory(opts_.frames_dir))
      return "cannot create the frame directory " + opts_.frames_dir +
             (ec ? ": " + ec.message() : std::string());
    const std::string index = (std::filesystem::path(opts_.frames_dir) / "frames.tsv").string();
    index_ = std::fopen(index.c_str(), "w");
    if (!index_) return "cannot write " + index;
    std::fputs("retrace\ttime_ms\twidth\theight\trefresh_hz\n", index_);
  }
  if (!opts_.wav_path.empty() && !wav_.open(opts_.wav_path, AudioBus::kRate)) return wav_.error();
  if (!opts_.log_path.empty() && !log_.open(opts_.log_path)) return log_.error();
  return "";
}

RunResult Host::run(Machine& m, int (*entry)()) {
  RunResult r;
  start(m);
  try {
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

void Host::on_slice(void* ctx) {
  auto& h = *static_cast<Host*>(ctx);
  Machine& m = *h.m_;
  h.slice_.rearm(m.sched);
  h.pull(m);
  h.log_.flush(m.log);
  // Once a virtual second the files on disk are made whole up to now, so that a run killed
  // outright (SIGKILL, a lost display) leaves a WAV that plays and a log up to that second.
  if (m.now() >= h.next_sync_) {
    h.next_sync_ += kNsPerSecond;
    h.wav_.sync();
    h.log_.sync();
    if (h.index_) std::fflush(h.index_);
  }
  // Ctrl-C, SIGTERM or SIGHUP: the run ends here, with its files complete (status 128 + signal).
  if (const int sig = stop_signal()) throw HostStop{128 + sig};
  h.pace(m);
}

void Host::on_stop(void*) { throw HostStop{0}; }

void Host::pull(Machine& m) {
  audio_.clear();
  const std::size_t frames = m.audio.pull_until(m.now(), audio_);
  if (frames > 0) wav_.write(audio_.data(), frames);
  play(audio_.data(), frames, m.now());
}

bool Host::writes(std::uint64_t number) const {
  return !opts_.frames_dir.empty() && frame_error_.empty() &&
         number % static_cast<std::uint64_t>(opts_.frame_every) == 0;
}

bool Host::wants(std::uint64_t number) { return shows_frames() || writes(number); }

void Host::frame(const Frame& f) {
  if (writes(f.number)) write_frame(f);
  if (shows_frames()) show(f);
}

void Host::write_frame(const Frame& f) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(f.number));
  frame_error_ = write_png((std::filesystem::path(opts_.frames_dir) / name).string(), f);
  if (!frame_error_.empty() || !index_) return;
  const double hz = 1e9 * static_cast<double>(f.period_den) / static_cast<double>(f.period_num);
  if (std::fprintf(index_, "%llu\t%lld.%03lld\t%d\t%d\t%.3f\n", static_cast<unsigned long long>(f.number),
                   static_cast<long long>(f.time / kNsPerMs), static_cast<long long>(f.time % kNsPerMs / kNsPerUs),
                   f.width, f.height, hz) < 0)
    frame_error_ = "cannot write the frame index in " + opts_.frames_dir;
}

std::string Host::finish(Machine& m, int status) {
  pull(m);
  end(m);
  m.runs.end(m.log, m.now());
  m.log.add(m.now(), "exit", {EventLog::dec(status)});
  log_.flush(m.log);
  m.vga.set_frame_sink(nullptr);
  slice_.stop(m.sched);
  m_ = nullptr;
  std::string err = frame_error_;
  if (index_ && std::fclose(index_) != 0 && err.empty()) err = "cannot write the frame index in " + opts_.frames_dir;
  index_ = nullptr;
  if (!wav_.close() && err.empty()) err = wav_.error();
  if (!log_.close() && err.empty()) err = log_.error();
  return err;
}

}  // namespace vpc::host
