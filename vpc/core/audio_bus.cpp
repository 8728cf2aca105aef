#include "vpc/core/audio_bus.h"

namespace vpc {

struct AudioBus::Channel {};

AudioBus::AudioBus() = default;
AudioBus::~AudioBus() = default;
AudioStream* AudioBus::add(AudioSource*, double) { return nullptr; }
void AudioBus::remove(AudioSource*) {}
std::size_t AudioBus::pull_until(ns_t, std::vector<std::int16_t>&) { return 0; }

}  // namespace vpc
