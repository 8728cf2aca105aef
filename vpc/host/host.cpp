#include "vpc/host/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "vpc/host/frame_names.h"
#include "vpc/host/png_writer.h"
#include "vpc/host/signals.h"

namespace vpc::host {

namespace {

const std::string kIndexHeader = "retrace\ttime_ms\twidth\theight\trefresh_hz\n";
// How many times an output (or the frame directory) that another process takes away or replaces
// between its opening and its lock is opened again before the run gives up on it.
constexpr int kClaimAttempts = 100;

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
  close_frame_directory();
}

ReaderWait Host::reader_wait() const {
  return {note_, [] { return stop_signal() != 0; }};
}

// The outputs open in two steps, so that a run refused because one of them cannot be opened
// (or is in use by another process) changes nothing: each is first claimed, opened as it is and
// locked, a file it had to create emptied and given its header at once. A refused run takes away
// the files and directories it created, while they are still its own. Once every output is
// claimed, the run has begun: the files that were there are emptied and given their headers.
std::string Host::open_outputs() {
  std::vector<std::string> made_dirs;
  if (std::string err = claim_outputs(made_dirs); !err.empty()) {
    for (OutputFile* f : {&index_, &wav_.file(), &log_.file()}) f->remove();
    close_frame_directory();
    remove_directories(made_dirs);
    return err;
  }
  clear_temporary_frames();
  // A failure from here on is the run's first failed write: the run ends as soon as it begins.
  if (std::string err = start_outputs(false); !err.empty()) output_error_ = err;
  if (writes_to_terminal()) quiet();
  return "";
}

std::string Host::claim_outputs(std::vector<std::string>& made_dirs) {
  const ReaderWait wait = reader_wait();
  std::vector<const OutputFile*> claimed;
  // "" once the file is claimed (or the wait for its fifo's reader was given up: it stays
  // closed, and the others open all the same, so that the run, ending at once, still leaves
  // them complete), else why not.
  const auto claim = [&](OutputFile& f, const std::string& path, bool own_frame_index) -> std::string {
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
      if (!f.claim(path, wait)) return f.error();
      // Two names that the checks before the open could not tell apart (a file swapped in since).
      for (const OutputFile* other : claimed)
        if (f.same_file_as(other->fd()) && !f.is_null_device()) {
          const std::string both = other->path() + " and " + path + " are one file";
          f.close();
          return both;
        }
      switch (f.lock(own_frame_index)) {
        case OutputFile::Lock::kTaken:
          claimed.push_back(&f);
          return start_outputs(true);
        case OutputFile::Lock::kRefused:
          return f.error();
        case OutputFile::Lock::kMoved:
          break;  // taken away or replaced since it was opened: opened again
      }
    }
    return path + " keeps being replaced by another process";
  };
  if (!opts_.frames_dir.empty()) {
    if (std::string err = open_frame_directory(made_dirs); !err.empty()) return err;
    const std::string index = (std::filesystem::path(opts_.frames_dir) / kFrameIndexName).string();
    if (std::string err = claim(index_, index, true); !err.empty()) return err;
  }
  if (!opts_.wav_path.empty())
    if (std::string err = claim(wav_.file(), opts_.wav_path, false); !err.empty()) return err;
  if (!opts_.log_path.empty())
    if (std::string err = claim(log_.file(), opts_.log_path, false); !err.empty()) return err;
  return "";
}

std::string Host::start_outputs(bool created_only) {
  const auto due = [created_only](const OutputFile& f) {
    return f.is_open() && !f.started() && (f.created() || !created_only);
  };
  bool index_due = due(index_), wav_due = due(wav_.file()), log_due = due(log_.file());
  std::string err;
  const auto note = [&err](const std::string& why) {
    if (err.empty()) err = why;
  };
  // Every output due is emptied before any of them gets its header, so that a run that fails
  // on the way has emptied them all: none is left with an earlier run's text beside this one's.
  // One that cannot be emptied is left as it was, closed.
  for (auto [file, is_due] : {std::pair{&index_, &index_due}, {&wav_.file(), &wav_due}, {&log_.file(), &log_due}})
    if (*is_due && !file->start()) {
      note(file->error());
      file->close();
      *is_due = false;
    }
  // Without its index no frame is written.
  if (index_due && !index_.write_whole(kIndexHeader)) {
    note(index_.error());
    index_.close();
  }
  if (wav_due && !wav_.start(AudioBus::kRate)) note(wav_.error());
  if (log_due && !log_.start()) note(log_.error());
  return err;
}

std::string Host::open_frame_directory(std::vector<std::string>& made_dirs) {
  const std::string& dir = opts_.frames_dir;
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    // Each directory on the way is made in turn, so that those this run made are known. A name
    // on the way that is gone the moment after it was made or found was taken away by another
    // run's clean-up: the way is made again. (A link to nowhere is still there: it is an error.)
    const auto gone = [](const std::string& name) {
      struct stat st {};
      return ::lstat(name.c_str(), &st) != 0 && errno == ENOENT;
    };
    bool vanished = false;
    for (std::size_t at = 0, before = 0; at != std::string::npos && !vanished; before = at) {
      at = dir.find('/', at + 1);
      const std::string part = dir.substr(0, at);
      if (::mkdir(part.c_str(), 0777) == 0) {
        if (std::find(made_dirs.begin(), made_dirs.end(), part) == made_dirs.end()) made_dirs.push_back(part);
      } else if (errno == ENOENT && before > 0 && gone(dir.substr(0, before))) {
        vanished = true;
      } else if (errno != EEXIST) {
        return "cannot create the frame directory " + dir + ": " + std::strerror(errno);
      }
    }
    if (vanished) continue;
    frames_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (frames_fd_ < 0) {
      const int err = errno;
      if (err == ENOENT && gone(dir)) continue;
      return "cannot create the frame directory " + dir + ": " + std::strerror(err);
    }
    // A second run writing frames here would mix its frames and index with this one's.
    if (lock_is_held_elsewhere(frames_fd_)) {
      close_frame_directory();
      return "the frame directory " + dir + " is in use by another process";
    }
    // Taken away or replaced by another run's clean-up since it was opened: made again.
    if (name_leads_to(dir, frames_fd_)) return "";
    close_frame_directory();
  }
  return "the frame directory " + dir + " keeps being replaced by another process";
}

void Host::close_frame_directory() {
  if (frames_fd_ >= 0) ::close(frames_fd_);
  frames_fd_ = -1;
}

void Host::remove_directories(const std::vector<std::string>& made_dirs) {
  // The innermost first. Each goes only while this run can hold it, so that a directory another
  // run has just made its frame directory stays; a directory that is not empty stays anyway.
  for (auto it = made_dirs.rbegin(); it != made_dirs.rend(); ++it) {
    const int fd = ::open(it->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (!lock_is_held_elsewhere(fd) && name_leads_to(*it, fd)) ::rmdir(it->c_str());
    ::close(fd);
  }
}

void Host::clear_temporary_frames() {
  if (frames_fd_ < 0) return;
  // A run killed outright in the middle of a frame leaves the frame's temporary file.
  const int fd = ::openat(frames_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d))
    if (is_temporary_frame_name(e->d_name)) stale.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : stale) ::unlinkat(frames_fd_, name.c_str(), 0);
}

bool Host::writes_to(int fd) const {
  return wav_.file().same_file_as(fd) || log_.file().same_file_as(fd) || index_.same_file_as(fd);
}

bool Host::writes_to_terminal() const {
  for (const OutputFile* f : {&index_, &wav_.file(), &log_.file()})
    if (f->is_open() && ::isatty(f->fd()) == 1) return true;
  return false;
}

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
  const std::string name = frame_file_name(f.number);
  if (std::string err = write_png(frames_fd_, name, (std::filesystem::path(opts_.frames_dir) / name).string(), f);
      !err.empty())
    return err;
  const double hz = 1e9 * static_cast<double>(f.period_den) / static_cast<double>(f.period_num);
  char line[160];
  std::snprintf(line, sizeof line, "%llu\t%lld.%03lld\t%d\t%d\t%.3f\n", static_cast<unsigned long long>(f.number),
                static_cast<long long>(f.time / kNsPerMs), static_cast<long long>(f.time % kNsPerMs / kNsPerUs),
                f.width, f.height, hz);
  // The frame's line follows it at once: every line of the index names a whole frame, and a
  // run killed outright leaves at most its last frame unlisted. It keeps whole lines only: a
  // line that cannot be written is cut off again, and its frame removed.
  if (index_.write_whole(line)) return "";
  ::unlinkat(frames_fd_, name.c_str(), 0);
  return index_.error();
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
  note_failure(index_.close(), index_.error());
  note_failure(wav_.close(), wav_.error());
  m.runs.end(m.log, m.now());
  // The status is settled here, once: a stop noted by now is the run's end, the exit line says
  // so and the program ends by the signal; one noted later is not counted, so the program ends
  // with the status its log gives.
  if (const int sig = settle_stop()) status = 128 + sig;
  exit_status_ = final_status(status, err);
  add_exit_line(m, err);
  if (!log_.sync()) {
    // The log's own last lines could not be written: the run has failed after all. The exit
    // line alone says so, wherever the log can still take a line (it was cut back to its last
    // whole line).
    note_failure(false, log_.error());
    exit_status_ = final_status(status, err);
    add_exit_line(m, err);
    log_.sync();
  }
  // Data the system reports lost at the close fails the run too, though no line can say so.
  note_failure(log_.close(), log_.error());
  exit_status_ = final_status(status, err);
  return err;
}

void Host::add_exit_line(Machine& m, const std::string& err) {
  std::vector<std::string> exit{EventLog::dec(exit_status_)};
  if (!err.empty()) exit.push_back(as_field(err));
  m.log.add(m.now(), "exit", exit);
  log_.flush(m.log);
}

}  // namespace vpc::host
