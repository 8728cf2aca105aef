// What paces a window run against real time, and which virtual time is being heard.
//
// With a sound device (AudioPacer) the device is the clock: the run goes on while less than
// about 60 ms of sound is queued, and the sound being heard now is the end of what was queued
// minus what still waits in the queue and in the device's own buffer. Without one (WallPacer)
// the wall clock is: virtual time may run ahead of the wall time since the start by no more
// than a slice, and what is "heard" is that wall time in virtual terms; a run that falls behind
// by more than a quarter second is not hurried to catch up but continues from where it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "vpc/core/clock.h"

namespace vpc::host {

// The sound device as the window host uses it.
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Appends interleaved stereo frames at 48 kHz to the device's queue.
  virtual void queue(const std::int16_t* samples, std::size_t frames) = 0;
  // Frames queued and not yet taken by the device.
  virtual std::size_t queued_frames() = 0;
  // Frames the device holds after taking them from the queue, before they are heard.
  virtual std::size_t latency_frames() = 0;
};

class Pacer {
 public:
  virtual ~Pacer() = default;
  // The sound of the run up to virtual time `now` (interleaved stereo, 48 kHz).
  virtual void play(const std::int16_t* samples, std::size_t frames, ns_t now) = 0;
  // True while the run is ahead of real time: the host sleeps a little and asks again.
  virtual bool ahead() = 0;
  // The virtual time being heard now.
  virtual ns_t heard() = 0;
};

class AudioPacer final : public Pacer {
 public:
  static constexpr std::size_t kQueueTarget = 48000 * 60 / 1000;  // 60 ms
  explicit AudioPacer(AudioOut& out) : out_(out) {}
  void play(const std::int16_t* samples, std::size_t frames, ns_t now) override;
  bool ahead() override { return out_.queued_frames() > kQueueTarget; }
  ns_t heard() override;

 private:
  AudioOut& out_;
  ns_t end_ = 0;  // virtual time of the end of the sound queued so far
};

class WallPacer final : public Pacer {
 public:
  static constexpr ns_t kLead = 10 * kNsPerMs;      // how far virtual time may run ahead
  static constexpr ns_t kGiveUp = 250 * kNsPerMs;   // how far behind before starting afresh
  // `wall`: the host's monotonic clock in nanoseconds.
  explicit WallPacer(std::function<ns_t()> wall) : wall_(std::move(wall)) {}
  void play(const std::int16_t* samples, std::size_t frames, ns_t now) override;
  bool ahead() override;
  ns_t heard() override;

 private:
  std::function<ns_t()> wall_;
  bool started_ = false;
  ns_t base_virtual_ = 0, base_wall_ = 0;
  ns_t end_ = 0;  // virtual time reached by the run
};

}  // namespace vpc::host
