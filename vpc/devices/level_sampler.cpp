#include "vpc/devices/level_sampler.h"

namespace vpc {

void LevelSampler::emit(float average) {
  // One-pole DC blocker, corner about 20 Hz at 48 kHz.
  const float y = average - x1_ + 0.9974f * y1_;
  x1_ = average;
  y1_ = y;
  out_.push_back(y);
  out_.push_back(y);
}

void LevelSampler::hold(ns_t t, float level) {
  while (pos_ < t) {
    const ns_t end_of_sample = boundary(k_ + 1);
    const ns_t end = t < end_of_sample ? t : end_of_sample;
    acc_ += static_cast<double>(level) * static_cast<double>(end - pos_);
    pos_ = end;
    if (pos_ == end_of_sample) {
      emit(static_cast<float>(acc_ / static_cast<double>(end_of_sample - boundary(k_))));
      acc_ = 0;
      ++k_;
    }
  }
}

void LevelSampler::flush(AudioStream* stream) {
  if (stream && !out_.empty()) stream->push(out_.data(), out_.size() / 2);
  out_.clear();
}

}  // namespace vpc
