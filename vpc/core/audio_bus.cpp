#include "vpc/core/audio_bus.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>

namespace vpc {

namespace {

// libsamplerate accepts conversion ratios between 1/256 and 256.
constexpr double kMinRate = AudioBus::kRate / 256.0;
constexpr double kMaxRate = AudioBus::kRate * 256.0;

double clamp_rate(double rate) {
  if (!(rate >= kMinRate)) return kMinRate;  // also catches NaN
  return rate > kMaxRate ? kMaxRate : rate;
}

}  // namespace

// One source's path into the mix: the pushed frames, the resampler (created the first time the
// source runs at a rate other than 48 kHz) and a FIFO of 48 kHz frames waiting to be mixed.
//
// The FIFO starts with kLatencyPad frames of silence. The resampler holds back part of the
// filter's length before it produces output; the pad covers that (and the rounding of "frames
// up to now" at two rates), so that a source rendering up to the pull time always has the
// frames the bus asks for, and the output keeps one fixed latency from start to end.
struct AudioBus::Channel final : AudioStream {
  AudioSource* source = nullptr;
  double rate_ = kRate;
  bool bypass = true;  // no resampler yet: frames go straight to the FIFO
  SRC_STATE* src = nullptr;
  std::vector<float> input;   // pushed frames not yet resampled (interleaved stereo)
  std::deque<float> fifo;     // 48 kHz frames waiting for the mix (interleaved stereo)
  std::uint64_t owed = 0;     // frames the mix took as silence while the source was behind
  std::vector<float> scratch;

  ~Channel() override {
    if (src) src_delete(src);
  }

  void push(const float* frames, std::size_t count) override {
    if (bypass) {
      append(frames, count);
    } else {
      input.insert(input.end(), frames, frames + count * 2);
    }
  }

  void set_rate(double rate) override {
    rate = clamp_rate(rate);
    if (rate == rate_) return;
    // Frames pushed at the old rate are converted at the old rate.
    convert();
    rate_ = rate;
    if (bypass && rate != kRate) start_resampler();
  }

  double rate() const override { return rate_; }

  void start_resampler() {
    int err = 0;
    src = src_new(SRC_SINC_FASTEST, 2, &err);
    if (!src) throw std::runtime_error(std::string("audio resampler: ") + src_strerror(err));
    bypass = false;
    // The resampler's own delay replaces part of the pad from here on.
    const std::size_t pad = kLatencyPad * 2;
    fifo.insert(fifo.end(), pad, 0.0f);
  }

  // Appends 48 kHz frames to the FIFO, first paying back frames the mix already covered with
  // silence, so that the source stays aligned with virtual time.
  void append(const float* frames, std::size_t count) {
    const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(owed, count));
    owed -= skip;
    fifo.insert(fifo.end(), frames + skip * 2, frames + count * 2);
  }

  // Runs the pushed frames through the resampler into the FIFO.
  void convert() {
    if (bypass || input.empty()) return;
    const double ratio = kRate / rate_;
    std::size_t done = 0;
    const std::size_t total = input.size() / 2;
    while (done < total) {
      const std::size_t in_frames = std::min<std::size_t>(total - done, 4096);
      const std::size_t out_cap = static_cast<std::size_t>(std::ceil(in_frames * ratio)) + 64;
      scratch.resize(out_cap * 2);
      SRC_DATA d{};
      d.data_in = input.data() + done * 2;
      d.input_frames = static_cast<long>(in_frames);
      d.data_out = scratch.data();
      d.output_frames = static_cast<long>(out_cap);
      d.end_of_input = 0;
      d.src_ratio = ratio;
      src_set_ratio(src, ratio);  // a step change, not a glide from the previous ratio
      const int err = src_process(src, &d);
      if (err) throw std::runtime_error(std::string("audio resampler: ") + src_strerror(err));
      append(scratch.data(), static_cast<std::size_t>(d.output_frames_gen));
      done += static_cast<std::size_t>(d.input_frames_used);
      if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;  // cannot happen
    }
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(done * 2));
  }

  // Adds `count` frames from the FIFO into mix; missing frames are silence (and owed).
  void take(float* mix, std::size_t count) {
    convert();
    const std::size_t have = std::min(count, fifo.size() / 2);
    auto it = fifo.begin();
    for (std::size_t i = 0; i < have * 2; ++i, ++it) mix[i] += *it;
    fifo.erase(fifo.begin(), it);
    owed += count - have;
    // A source that runs ahead of virtual time is cut back to a bounded backlog.
    const std::size_t limit = (kLatencyPad + kRate) * 2;
    if (fifo.size() > limit)
      fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(fifo.size() - limit));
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
  return static_cast<std::uint64_t>(static_cast<__int128>(t) * kRate / kNsPerSecond);
}

std::size_t AudioBus::pull_until(ns_t t, std::vector<std::int16_t>& out) {
  const std::uint64_t target = frames_at(t);
  if (target <= frames_) return 0;
  const std::size_t count = static_cast<std::size_t>(target - frames_);
  for (auto& ch : channels_)
    if (ch->source) ch->source->render_to(t);
  mix_.assign(count * 2, 0.0f);
  for (auto& ch : channels_) ch->take(mix_.data(), count);
  const std::size_t base = out.size();
  out.resize(base + count * 2);
  for (std::size_t i = 0; i < count * 2; ++i) {
    float v = mix_[i] * 32767.0f;
    v = std::clamp(v, -32768.0f, 32767.0f);
    out[base + i] = static_cast<std::int16_t>(std::lrint(v));
  }
  frames_ = target;
  return count;
}

}  // namespace vpc
