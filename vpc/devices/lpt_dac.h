// An 8-bit DAC on a printer port's data register: a latch whose unsigned value (80h = silence)
// is the output level from the moment it is written. The data register reads back the latch.
#pragma once
#include <cstdint>

#include "vpc/core/audio_bus.h"
#include "vpc/devices/device.h"
#include "vpc/devices/level_sampler.h"

namespace vpc {

class LptDac : public Device, public AudioSource {
 public:
  // port: the data register; lpt: the BIOS printer number (1-3) that lists it, 0 for none.
  LptDac(std::uint16_t port, int lpt) : port_(port), lpt_(lpt) {}
  ~LptDac() override;
  void attach(Board& b) override;
  void render_to(ns_t t) override;
  std::uint8_t latch() const { return latch_; }
  std::uint64_t writes() const { return writes_; }

 private:
  // The data register: reads back the latch; a write renders up to now and sets the level.
  std::uint8_t read_data(std::uint16_t port);
  void write_data(std::uint16_t port, std::uint8_t v);

  Scheduler* sched_ = nullptr;
  AudioBus* audio_ = nullptr;
  AudioStream* stream_ = nullptr;
  std::uint16_t port_;
  int lpt_;
  std::uint8_t latch_ = 0x80;
  std::uint64_t writes_ = 0;
  LevelSampler sampler_;
};

}  // namespace vpc
