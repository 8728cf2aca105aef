// The headless host: virtual time runs flat out. Nothing paces the run, the sound goes only to
// the WAV file, frames only to the PNG files asked for, and keys come only from the key script.
#pragma once
#include "vpc/host/host.h"

namespace vpc::host {

class HeadlessHost final : public Host {
 public:
  using Host::Host;

  bool live_keys() const override { return false; }

 protected:
  void play(const std::int16_t*, std::size_t, ns_t) override {}
  void pace(Machine&) override {}
  bool shows_frames() const override { return false; }
  void show(const Frame&) override {}
  void end(Machine&) override {}
};

}  // namespace vpc::host
