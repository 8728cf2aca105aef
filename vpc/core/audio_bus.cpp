#include "vpc/core/audio_bus.h"

#include "vpc/core/resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vpc {

namespace {

// Conversion ratios are kept between 1/256 and 256.
constexpr double kMinRate = AudioBus::kRate / 256.0;
constexpr double kMaxRate = AudioBus::kRate * 256.0;

double clamp_rate(double rate) {
  if (!(rate >= kMinRate)) return kMinRate;  // also catches NaN
  return rate > kMaxRate ? kMaxRate : rate;
}

// Mix to 16-bit samples: scaled by 32767, clamped, rounded to nearest (ties to even, the
// processor's default rounding that lrint also uses).
void to_int16_plain(const float* mix, std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    float v = mix[i] * 32767.0f;
    v = std::clamp(v, -32768.0f, 32767.0f);
    out[i] = static_cast<std::int16_t>(std::lrint(v));
  }
}

#if defined(__SSE2__)
void to_int16_sse2(const float* mix, std::int16_t* out, std::size_t n) {
  std::size_t i = 0;
  const __m128 scale = _mm_set1_ps(32767.0f), lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(mix + i), scale), lo), hi);
    const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(mix + i + 4), scale), lo), hi);
    const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
  }
  to_int16_plain(mix + i, out + i, n - i);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same operations 16 samples at a time, on processors that have AVX2.
__attribute__((target("avx2"))) void to_int16_avx2(const float* mix, std::int16_t* out, std::size_t n) {
  std::size_t i = 0;
  const __m256 scale = _mm256_set1_ps(32767.0f), lo = _mm256_set1_ps(-32768.0f), hi = _mm256_set1_ps(32767.0f);
  for (; i + 16 <= n; i += 16) {
    const __m256 a = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(mix + i), scale), lo), hi);
    const __m256 b = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(mix + i + 8), scale), lo), hi);
    // The pack works within each 128-bit half; the permute puts the four quarters in order.
    const __m256i packed = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
  }
  to_int16_sse2(mix + i, out + i, n - i);
}
#endif

void to_int16(const float* mix, std::int16_t* out, std::size_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return to_int16_avx2(mix, out, n);
#endif
#if defined(__SSE2__)
  to_int16_sse2(mix, out, n);
#else
  to_int16_plain(mix, out, n);
#endif
}

}  // namespace

// One source's path into the mix: the pushed frames, the resampler (created the first time the
// source runs at a rate other than 48 kHz) and a FIFO of 48 kHz frames waiting to be mixed.
// The FIFO is the frames of `store` in [head, tail), followed by a count of silent frames, so
// that a quiet source costs nothing to queue or to mix. The store only grows; its live frames
// move to its start when a write needs the room behind them.
//
// The FIFO starts with kLatencyPad frames of silence. The resampler holds back part of the
// filter's length before it produces output; the pad covers that (and the rounding of "frames
// up to now" at two rates), so that a source rendering up to the pull time always has the
// frames the bus asks for, and the output keeps one fixed latency from start to end.
struct AudioBus::Channel final : AudioStream {
  AudioSource* source = nullptr;
  double rate_ = kRate;
  bool bypass = true;  // no resampler yet: frames go straight to the FIFO
  std::unique_ptr<Resampler> resampler;
  std::vector<float> store;   // 48 kHz frames (interleaved stereo): the FIFO's are ...
  std::size_t head = 0;       // ... from this float on ...
  std::size_t tail = 0;       // ... to this one
  std::uint64_t silence = 0;  // silent frames queued after the FIFO's frames
  std::uint64_t owed = 0;     // frames the mix took as silence while the source was behind
  std::vector<float> scratch;  // the converter's output of one push

  void push(const float* frames, std::size_t count) override {
    if (bypass) {
      append(frames, count);
      return;
    }
    scratch.clear();
    resampler->process(frames, count, scratch);
    append(scratch.data(), scratch.size() / 2);
  }

  void push_silence(std::size_t count) override {
    if (bypass) {
      const std::size_t skip = pay_owed(count);
      silence += count - skip;
      return;
    }
    // Silence goes through the converter too: its filter still holds the sound before it.
    static const std::vector<float> zeros(2 * 4096, 0.0f);
    for (std::size_t done = 0; done < count;) {
      const std::size_t n = std::min<std::size_t>(count - done, 4096);
      push(zeros.data(), n);
      done += n;
    }
  }

  float* reserve(std::size_t count) override {
    if (!bypass) return nullptr;
    flush_silence();
    return room(count);
  }

  void commit(std::size_t count) override {
    const std::size_t skip = pay_owed(count);
    if (skip > 0)  // frames the mix has covered already: the rest moves over them
      std::copy(store.begin() + static_cast<std::ptrdiff_t>(tail + skip * 2),
                store.begin() + static_cast<std::ptrdiff_t>(tail + count * 2),
                store.begin() + static_cast<std::ptrdiff_t>(tail));
    tail += (count - skip) * 2;
  }

  void take_back(std::size_t count) override {
    const std::uint64_t quiet = std::min<std::uint64_t>(count, silence);
    silence -= quiet;
    tail -= std::min(static_cast<std::size_t>(count - quiet), buffered()) * 2;
  }

  void set_rate(double rate) override {
    rate = clamp_rate(rate);
    if (rate == rate_) return;
    rate_ = rate;
    if (bypass && rate != kRate) start_resampler();
    if (resampler) resampler->set_rate(rate);
  }

  double rate() const override { return rate_; }

  void start_resampler() {
    resampler = std::make_unique<Resampler>(rate_, kRate);
    bypass = false;
    // The resampler's own delay replaces part of the pad from here on.
    silence += kLatencyPad;
  }

  std::size_t buffered() const { return (tail - head) / 2; }

  // Frames of `count` that pay back frames the mix already covered with silence, so that the
  // source stays aligned with virtual time.
  std::size_t pay_owed(std::size_t count) {
    const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(owed, count));
    owed -= skip;
    return skip;
  }

  // Room for `count` frames at the FIFO's end: the live frames move to the store's start
  // first, and the store grows when that is not enough.
  float* room(std::size_t count) {
    if (tail + count * 2 > store.size() && head > 0) {
      std::copy(store.begin() + static_cast<std::ptrdiff_t>(head), store.begin() + static_cast<std::ptrdiff_t>(tail),
                store.begin());
      tail -= head;
      head = 0;
    }
    if (tail + count * 2 > store.size()) store.resize(std::max(tail + count * 2, store.size() * 2));
    return store.data() + tail;
  }

  // Queued silence before new frames becomes zeros in the FIFO.
  void flush_silence() {
    if (silence == 0) return;
    const std::size_t n = static_cast<std::size_t>(silence);
    std::fill_n(room(n), n * 2, 0.0f);
    tail += n * 2;
    silence = 0;
  }

  // Appends 48 kHz frames to the FIFO, after any silence queued before them.
  void append(const float* frames, std::size_t count) {
    const std::size_t skip = pay_owed(count);
    if (skip == count) return;
    flush_silence();
    std::copy(frames + skip * 2, frames + count * 2, room(count - skip));
    tail += (count - skip) * 2;
  }

  // Drops the oldest `frames` queued frames.
  void drop(std::size_t frames) {
    const std::size_t from_fifo = std::min(frames, buffered());
    head += from_fifo * 2;
    silence -= std::min<std::uint64_t>(silence, frames - from_fifo);
  }

  // The next `count` frames when the FIFO holds them all (to be used before consume()).
  const float* whole(std::size_t count) const {
    return buffered() >= count ? store.data() + head : nullptr;
  }

  // Adds `count` frames from the FIFO into mix (or, with `first`, writes them over whatever mix
  // holds); missing frames are silence (and owed). Returns whether any sound was added; with
  // `first`, mix holds `count` frames only then.
  bool take(float* __restrict mix, std::size_t count, bool first) {
    const std::size_t have = std::min(count, buffered());
    const float* __restrict from = store.data() + head;
    if (first && have > 0) {
      std::copy(from, from + have * 2, mix);
      std::fill(mix + have * 2, mix + count * 2, 0.0f);
    } else {
      for (std::size_t i = 0; i < have * 2; ++i) mix[i] += from[i];
    }
    consume(count);
    return have > 0;
  }

  // Moves past `count` frames: the FIFO's, then queued silence; what is missing is owed.
  void consume(std::size_t count) {
    const std::size_t have = std::min(count, buffered());
    head += have * 2;
    const std::size_t quiet = static_cast<std::size_t>(std::min<std::uint64_t>(count - have, silence));
    silence -= quiet;
    owed += count - have - quiet;
    // A source that runs ahead of virtual time is cut back to a bounded backlog.
    const std::uint64_t limit = kLatencyPad + kRate;
    const std::uint64_t queued = buffered() + silence;
    if (queued > limit) drop(static_cast<std::size_t>(queued - limit));
    if (head == tail) head = tail = 0;
  }
};

AudioBus::AudioBus() = default;
AudioBus::~AudioBus() = default;

AudioStream* AudioBus::add(AudioSource* source, double rate) {
  auto ch = std::make_unique<Channel>();
  ch->source = source;
  ch->rate_ = clamp_rate(rate);
  if (ch->rate_ != kRate) ch->start_resampler();
  channels_.push_back(std::move(ch));
  return channels_.back().get();
}

void AudioBus::remove(AudioSource* source) {
  std::erase_if(channels_, [source](const std::unique_ptr<Channel>& c) { return c->source == source; });
}

std::uint64_t AudioBus::frames_at(ns_t t) {
  if (t <= 0) return 0;
  // t x 48000 / 1e9 = t x 3 / 62500, in 64 bits for any time below about 95 years.
  constexpr ns_t kFits = std::numeric_limits<ns_t>::max() / 3;
  if (t < kFits) return static_cast<std::uint64_t>(t * 3 / 62500);
  return static_cast<std::uint64_t>(static_cast<__int128>(t) * kRate / kNsPerSecond);
}

std::size_t AudioBus::pull_until(ns_t t, std::vector<std::int16_t>& out) {
  const std::uint64_t target = frames_at(t);
  if (target <= frames_) return 0;
  const std::size_t count = static_cast<std::size_t>(target - frames_);
  for (auto& ch : channels_)
    if (ch->source) ch->source->render_to(t);
  const std::size_t base = out.size();
  out.resize(base + count * 2);  // zeros: all a silent mix needs
  // Sources with no queued frames add nothing to the mix. When only one source has frames and
  // it holds every frame of this pull, they are converted straight from its FIFO.
  Channel* only = nullptr;
  int queued = 0;
  for (auto& ch : channels_)
    if (ch->buffered() > 0) {
      only = ch.get();
      ++queued;
    }
  if (queued == 1) {
    if (const float* frames = only->whole(count)) {
      to_int16(frames, out.data() + base, count * 2);
      for (auto& ch : channels_) ch->consume(count);
      frames_ = target;
      return count;
    }
  }
  mix_.resize(count * 2);
  bool sound = false;
  for (auto& ch : channels_) sound |= ch->take(mix_.data(), count, !sound);
  if (sound) to_int16(mix_.data(), out.data() + base, count * 2);
  frames_ = target;
  return count;
}

}  // namespace vpc
