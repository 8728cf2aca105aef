/*
 * Renders the PC speaker as a level held between channel 2's output edges, passed through a
 * LevelSampler into an audio stream. The PIT calls render_to before each change to channel 2 or
 * port 61h, so each span uses the state in effect during it.
 */
#include "vpc/devices/speaker.h"

#include <limits>

#include "vpc/devices/pit.h"

namespace vpc {

namespace {
constexpr float kLoud = 0.5f;  // full cone travel as a fraction of full scale
}

Speaker::~Speaker() {
  if (audio_) {
    audio_->remove(this);
    pit_->set_speaker_listener(nullptr, nullptr);
  }
}

void Speaker::attach(Board& b) {
  sched_ = &b.sched;
  audio_ = &b.audio;
  pit_ = &b.pit;
  stream_ = b.audio.add(this, AudioBus::kRate);
  b.pit.set_speaker_listener(
      [](void* ctx) {
        auto* s = static_cast<Speaker*>(ctx);
        s->render_to(s->sched_->now());
      },
      this);
}

void Speaker::render_to(ns_t t) {
  const Pit& pit = *pit_;
  ns_t pos = sampler_.position();
  while (pos < t) {
    if (!pit.speaker_enabled()) {
      sampler_.hold(t, 0.0f);
      break;
    }
    // Each loop iteration holds one constant span, from pos to the next edge or t; a disabled
    // speaker holds zero up to t in one step.
    const ns_t edge = pit.ch2_next_edge(pos);
    const ns_t end = edge < t ? edge : t;
    sampler_.hold(end, pit.ch2_out(pos) ? kLoud : 0.0f);
    pos = end;
  }
  sampler_.flush(stream_);
}

}  // namespace vpc
