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
  block_first_ = next_chunk_;
  chunk_first_ = chunk_end_ = reached_ = pushed_;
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
  drop_ahead();
  engine_ = engine;
  tracker_ = tracker;
  seen_ = Position{};
  row_from_ = -1;
  // The chunk under way (possibly rendered ahead already) stays silent.
  const std::int64_t first = (m_->now() + kChunk - 1) / kChunk;
  play_chunk_ = std::max(first, next_chunk_);
}

void Output::stop() {
  drop_ahead();
  engine_ = nullptr;
  tracker_ = nullptr;
}

void Output::render_chunk() {
  const std::int64_t k = next_chunk_;
  const bool music = engine_ && k >= play_chunk_ && !engine_->ended();
  std::int64_t n = 1;
  if (music && row_from_ >= 0) {
    // No row starts before `next_row`: every chunk that ends by then joins the block, and so
    // does the one after them.
    const std::int64_t next_row = row_from_ + engine_->row_frames_at_least(rate_);
    while (n < kMaxBlock && chunk_start(k + n) <= next_row) ++n;
  }
  block_first_ = k;
  next_chunk_ = k + n;
  chunk_first_ = chunk_start(k);
  chunk_end_ = chunk_start(k + n);
  const std::size_t frames = static_cast<std::size_t>(chunk_end_ - chunk_first_);
  if (!music) {
    if (stream_) stream_->push_silence(frames);
    pushed_ = chunk_end_;
    return;
  }
  // At the bus's rate the block is rendered straight into the stream (and counts as pushed);
  // otherwise into the buffer, which only grows, to be pushed as time reaches it.
  float* out = stream_ ? stream_->reserve(frames) : nullptr;
  const bool in_stream = out != nullptr;
  if (!in_stream) {
    if (buffer_.size() < frames * 2) buffer_.resize(frames * 2);
    out = buffer_.data();
  }
  engine_->render(rate_, out, frames);
  if (in_stream) {
    stream_->commit(frames);
    pushed_ = chunk_end_;
  }
  // At its end the engine goes back to the start; that is not a row being played.
  if (engine_->ended()) return;
  const Position p = engine_->position();
  if (!(p == seen_)) {
    seen_ = p;
    row_from_ = chunk_start(k + n - 1);  // only the block's last chunk can hold the start
  }
  if (tracker_) tracker_->after_chunk(p, next_chunk_ * kChunk);
}

// A stop or a new start takes effect after the 1 ms chunk under way (the one holding the last
// frame rendered to), as if every chunk had been rendered on its own: what a block holds past that
// chunk is dropped.
void Output::drop_ahead() {
  if (next_chunk_ - block_first_ <= 1) return;
  std::int64_t j = block_first_;
  while (j + 1 < next_chunk_ && chunk_start(j + 1) < reached_) ++j;
  next_chunk_ = j + 1;
  const std::int64_t end = chunk_start(next_chunk_);
  if (pushed_ > end) {  // rendered into the stream: the bus has not reached what is dropped
    stream_->take_back(static_cast<std::size_t>(pushed_ - end));
    pushed_ = end;
  }
  chunk_end_ = end;
}

void Output::advance(ns_t t) {
  if (!m_) return;
  const std::int64_t target = frame_at(t);
  reached_ = std::max(reached_, target);
  while (chunk_end_ < target) {
    push_to(chunk_end_);
    render_chunk();
  }
}

void Output::render_to(ns_t t) {
  advance(t);
  if (m_) push_to(frame_at(t));
}

void Output::push_to(std::int64_t upto) {
  if (upto <= pushed_) return;
  if (stream_) {
    const std::size_t from = static_cast<std::size_t>(pushed_ - chunk_first_);
    stream_->push(buffer_.data() + from * 2, static_cast<std::size_t>(upto - pushed_));
  }
  pushed_ = upto;
}

}  // namespace vpc::soundkit
