// The kit's output: renders the playing module into the machine's audio bus in chunks of 1 ms
// of virtual time on a fixed grid (chunk k covers [k ms, k+1 ms)), so that the samples never
// depend on when the bus happens to pull. After each rendering the engine's position goes to
// the sync tracker, which sees every row start by the end of the chunk that holds it.
//
// The engine costs much less per frame in longer calls, so chunks that cannot hold a row start
// (they end before the current row can be over at its speed and tempo) are rendered together
// with the chunk after them in one block. A row is still seen at the end of the 1 ms chunk that
// starts it. The samples depend on the blocks only through the engine's float rounding (a step
// of 16 bits in about one sample in a thousand), and the blocks depend only on the music, so
// every run gives the same sound. At the bus's own rate a block is rendered straight into the
// bus's stream, ahead of the time the bus has pulled to; a stop or a new start takes back what
// is past the chunk under way.
#pragma once
#include <cstdint>
#include <vector>

#include "vpc/core/audio_bus.h"
#include "vpc/core/clock.h"
#include "vpc/soundkit/engine.h"

namespace vpc {
class Machine;
}

namespace vpc::soundkit {

class SyncTracker;

class Output final : public AudioSource {
 public:
  static constexpr ns_t kChunk = kNsPerMs;
  // Chunks rendered in one call at most: a row of 120 ms (speed 6 at 125 BPM) fits in one call.
  static constexpr std::int64_t kMaxBlock = 128;

  ~Output() override;

  // Starts the output at `rate` frames per second; `sound` false renders for the timing only
  // (nothing reaches the bus).
  void open(Machine& m, int rate, bool sound);
  void close();
  bool is_open() const { return m_ != nullptr; }
  int rate() const { return rate_; }

  // The music starts with the first chunk that begins at or after now.
  void play(Engine* engine, SyncTracker* tracker);
  void stop();

  // Renders what has played by virtual time t, so that every row start up to t is seen; the
  // frames reach the bus a block at a time (at once when rendered into its stream), or when
  // the bus pulls.
  void advance(ns_t t);
  // Renders and pushes to the bus everything up to virtual time t.
  void render_to(ns_t t) override;

 private:
  std::int64_t frame_at(ns_t t) const;  // absolute frame index at this rate
  std::int64_t chunk_start(std::int64_t k) const { return k * rate_ / 1000; }  // k ms: no overflow
  void render_chunk();
  void drop_ahead();
  void push_to(std::int64_t upto);  // pushes the buffered frames before `upto`

  Machine* m_ = nullptr;
  AudioStream* stream_ = nullptr;
  int rate_ = 48000;
  std::int64_t pushed_ = 0;      // absolute frames pushed so far
  std::int64_t reached_ = 0;     // absolute frames rendered to (pushed or not)
  std::int64_t next_chunk_ = 0;  // the chunk that render_chunk renders next
  std::int64_t block_first_ = 0; // first chunk of the buffered block
  std::int64_t chunk_first_ = 0; // absolute frame of buffer_[0]
  std::int64_t chunk_end_ = 0;   // absolute frame after the buffered chunk
  std::vector<float> buffer_;    // the block, when it is not rendered into the stream
  Engine* engine_ = nullptr;
  SyncTracker* tracker_ = nullptr;
  std::int64_t play_chunk_ = 0;  // first chunk of the music
  Position seen_;                // the engine's position after the buffered block
  std::int64_t row_from_ = -1;   // the current row started at or after this frame (-1: unknown)
};

}  // namespace vpc::soundkit
