// The audio bus: every sound source of the machine mixed into one 48 kHz stereo stream that
// follows virtual time exactly: after pull_until(t) the bus has produced floor(t * 48000 / 1e9)
// frames in all. A source renders its own samples "up to now" (at any rate it likes) whenever
// its state changes and whenever the bus pulls (a source may also queue frames ahead of time:
// the mix takes them as time reaches them); sources at other rates than 48 kHz are resampled
// by the bus's own converter (vpc/core/resampler.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vpc/core/clock.h"

namespace vpc {

class AudioBus;

// A device that produces sound. render_to(t) appends its samples up to virtual time t to its
// stream (AudioStream::push); the bus calls it before every pull.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void render_to(ns_t t) = 0;
};

// One source's stream into the bus: interleaved stereo float frames in [-1, 1] at `rate`.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual void push(const float* frames, std::size_t count) = 0;
  // `count` frames of silence: the same as pushing zeros, without the work.
  virtual void push_silence(std::size_t count) = 0;
  // Writing in place, for a source at the bus's own rate: room for `count` frames at the end
  // of the stream, to be filled and then committed, so that the frames are not copied. Null
  // when the stream converts its rate (the source pushes then). The room holds stale frames
  // until written; a push or a reserve before the commit takes the room back.
  virtual float* reserve(std::size_t count) = 0;
  // The first `count` frames of the reserved room join the stream.
  virtual void commit(std::size_t count) = 0;
  // Takes back the newest `count` frames of the stream, which the mix has not reached yet.
  virtual void take_back(std::size_t count) = 0;
  // Changes the source's sample rate from the next pushed frame on.
  virtual void set_rate(double rate) = 0;
  virtual double rate() const = 0;
};

class AudioBus {
 public:
  static constexpr int kRate = 48000;
  // Silence every resampled source starts with (about 10.7 ms): it covers the resampler's delay
  // for source rates down to about 2 kHz, so the source's sound follows virtual time with this
  // one fixed latency. Sources at 48 kHz bypass the resampler and have no latency.
  static constexpr std::size_t kLatencyPad = 512;
  // Frames the bus has produced once it has been pulled up to t: floor(t * 48000 / 1e9).
  static std::uint64_t frames_at(ns_t t);
  AudioBus();
  ~AudioBus();
  AudioBus(const AudioBus&) = delete;
  AudioBus& operator=(const AudioBus&) = delete;

  // Adds a source rendering at `rate` frames per second; the bus owns the stream, the caller
  // keeps owning the source (remove it before destroying the source).
  AudioStream* add(AudioSource* source, double rate);
  void remove(AudioSource* source);

  // Renders every source up to t and mixes the new frames (interleaved stereo int16, clamped)
  // into `out` (appended). Returns the number of frames appended.
  std::size_t pull_until(ns_t t, std::vector<std::int16_t>& out);

  // Frames produced so far.
  std::uint64_t frames() const { return frames_; }

 private:
  struct Channel;
  std::vector<std::unique_ptr<Channel>> channels_;
  std::uint64_t frames_ = 0;
  std::vector<float> mix_;
};

}  // namespace vpc
