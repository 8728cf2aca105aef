#include "vpc/soundkit/output.h"

#include <algorithm>

#include "vpc/machine/machine.h"
#include "vpc/soundkit/engine.h"
#include "vpc/soundkit/sync.h"

namespace vpc::soundkit {

Output::~Output() { close(); }

std::int64_t Output::frame_at(ns_t t) const {
  if (t <= 0) return 0;
  std::int64_t product = 0;  // in 64 bits while it fits: a 128-bit division costs far more
  if (!__builtin_mul_overflow(t, static_cast<std::int64_t>(rate_), &product)) return product / kNsPerSecond;
  return static_cast<std::int64_t>(static_cast<__int128>(t) * rate_ / kNsPerSecond);
}

void Output::open(Machine& m, int rate, bool sound) {
  close();
  m_ = &m;
  rate_ = rate;
  // The stream's first frame is the bus's next one, so the two stay aligned.
  pushed_ = static_cast<std::int64_t>(
      static_cast<__int128>(m.audio.frames()) * rate_ / AudioBus::kRate);
  next_chunk_ = static_cast<std::int64_t>(static_cast<__int128>(pushed_) * 1000 / rate_);
  chunk_first_ = chunk_end_ = pushed_;
  buffer_.clear();
  stream_ = sound ? m.audio.add(this, rate_) : nullptr;
}

void Output::close() {
  if (!m_) return;
  m_->audio.remove(this);
  stream_ = nullptr;
  m_ = nullptr;
  engine_ = nullptr;
  tracker_ = nullptr;
}

void Output::play(Engine* engine, SyncTracker* tracker) {
  if (!m_) return;
  engine_ = engine;
  tracker_ = tracker;
  // The chunk under way (possibly rendered ahead already) stays silent.
  const std::int64_t first = (m_->now() + kChunk - 1) / kChunk;
  play_chunk_ = std::max(first, next_chunk_);
}

void Output::stop() {
  engine_ = nullptr;
  tracker_ = nullptr;
}

void Output::render_chunk() {
  const std::int64_t k = next_chunk_++;
  chunk_first_ = k * rate_ / 1000;  // k counts milliseconds: far from overflowing
  chunk_end_ = (k + 1) * rate_ / 1000;
  const std::size_t frames = static_cast<std::size_t>(chunk_end_ - chunk_first_);
  buffer_.resize(frames * 2);
  if (!engine_ || k < play_chunk_ || engine_->ended()) {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    return;
  }
  engine_->render(rate_, buffer_.data(), frames);
  // At its end the engine goes back to the start; that is not a row being played.
  if (tracker_ && !engine_->ended()) tracker_->after_chunk(engine_->position(), (k + 1) * kChunk);
}

void Output::render_to(ns_t t) {
  if (!m_) return;
  const std::int64_t target = frame_at(t);
  while (pushed_ < target) {
    if (pushed_ >= chunk_end_) {
      render_chunk();
      continue;
    }
    const std::int64_t upto = std::min(target, chunk_end_);
    if (stream_) {
      const std::size_t from = static_cast<std::size_t>(pushed_ - chunk_first_);
      stream_->push(buffer_.data() + from * 2, static_cast<std::size_t>(upto - pushed_));
    }
    pushed_ = upto;
  }
}

}  // namespace vpc::soundkit
