#include "vpc/devices/lpt_dac.h"

#include "vpc/core/machine.h"

namespace vpc {

LptDac::~LptDac() {
  if (m_) m_->audio.remove(this);
}

void LptDac::attach(Machine& m) {
  m_ = &m;
  stream_ = m.audio.add(this, AudioBus::kRate);
  PortHandler h;
  h.read = [](void* ctx, std::uint16_t) { return static_cast<LptDac*>(ctx)->latch_; };
  h.write = [](void* ctx, std::uint16_t, std::uint8_t v) {
    auto* d = static_cast<LptDac*>(ctx);
    d->render_to(d->m_->now());
    d->latch_ = v;
    ++d->writes_;
  };
  h.ctx = this;
  m.ports.claim(port_, h);
  if (lpt_ >= 1 && lpt_ <= 3)
    m.mem.write16(Memory::kLptTable + 2 * static_cast<std::uint32_t>(lpt_ - 1), port_);
}

void LptDac::render_to(ns_t t) {
  sampler_.hold(t, (static_cast<float>(latch_) - 128.0f) / 128.0f);
  sampler_.flush(stream_);
}

}  // namespace vpc
