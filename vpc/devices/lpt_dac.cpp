/*
 * Feeds a LevelSampler from the latch: each write first renders the old level up to now, so every
 * value holds exactly from its write until the next one.
 */
#include "vpc/devices/lpt_dac.h"

namespace vpc {

LptDac::~LptDac() {
  if (audio_) audio_->remove(this);
}

void LptDac::attach(Board& b) {
  sched_ = &b.sched;
  audio_ = &b.audio;
  stream_ = b.audio.add(this, AudioBus::kRate);
  b.ports.claim(port_, port_handler<&LptDac::read_data, &LptDac::write_data>(this));
  if (lpt_ >= 1 && lpt_ <= 3)
    b.mem.write16(Memory::kLptTable + 2 * static_cast<std::uint32_t>(lpt_ - 1), port_);
}

void LptDac::render_to(ns_t t) {
  // Centres the unsigned latch on zero: 80h gives 0, 00h gives -1 and FFh gives 127/128.
  sampler_.hold(t, (static_cast<float>(latch_) - 128.0f) / 128.0f);
  sampler_.flush(stream_);
}

std::uint8_t LptDac::read_data(std::uint16_t) { return latch_; }

void LptDac::write_data(std::uint16_t, std::uint8_t v) {
  render_to(sched_->now());
  latch_ = v;
  ++writes_;
}

}  // namespace vpc
