// The headless host: virtual time runs flat out. Nothing paces the run, the sound goes only to
// the WAV file, frames only to the PNG files asked for, and keys come only from the key script.
// Given a terminal, it shows the run's progress there (progress.h), unless told to keep quiet.
#pragma once
#include <utility>

#include "vpc/host/host.h"
#include "vpc/host/progress.h"

namespace vpc::host {

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(const HostOptions& opts, Progress::Terminal progress_terminal = {})
      : Host(opts), progress_(std::move(progress_terminal), opts.run_limit) {}

  bool live_keys() const override { return false; }

 protected:
  // No progress line: an output is a terminal, and the line would run into its text.
  void quiet() override { progress_.drop(); }
  void play(const std::int16_t*, std::size_t, ns_t) override {}
  void pace(Machine& m) override { progress_.update(m); }
  bool shows_frames() const override { return false; }
  void show(const Frame&) override {}
  void end(Machine&) override { progress_.finish(); }
  void before_note() override { progress_.clear(); }

 private:
  Progress progress_;
};

}  // namespace vpc::host
