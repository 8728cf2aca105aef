// Stereo sample-rate conversion for the audio bus: a polyphase windowed-sinc filter (48 taps,
// Kaiser window, 256 phases with linear interpolation between neighbouring phases).
//
// Why our own: the bus converts every card's output to 48 kHz in small blocks and must hold back
// only a few milliseconds. Measured on this workload (stereo float, 48-frame blocks),
// libsamplerate's fastest sinc converter costs about 200 ns per output frame and speexdsp's
// 130-170 ns; libsoxr is fast but either holds back 10-90 ms (its sinc qualities, block
// processing) or interpolates with a short polynomial. A fixed-length polyphase filter with
// precomputed coefficients costs a small fraction of that at the same quality in the audible
// band, and its delay is half the filter: 24 source frames.
//
// Timing: output frame n is the source signal at source time n * in_rate / out_rate (the
// filter is symmetric: no group delay is added); the converter emits it once the source frames
// it needs (up to 24 after that time) have been pushed. Source frames before the first are
// silence. A rate change applies to the source frames pushed after it: output frames that fall
// before the first of them keep the old rate, and the mapping of output to source time stays
// continuous across the change, so the sound keeps its place in time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vpc {

class Resampler {
 public:
  static constexpr int kTaps = 48;
  static constexpr int kHalf = kTaps / 2;
  static constexpr int kPhases = 256;

  Resampler(double in_rate, double out_rate);
  // Changes the source rate from the next pushed source frame on.
  void set_rate(double in_rate);

  // Takes `frames` interleaved stereo source frames and appends every output frame (interleaved
  // stereo) that the source pushed so far determines.
  void process(const float* in, std::size_t frames, std::vector<float>& out);

 private:
  // A rate that applies from a history frame on.
  struct Change {
    std::size_t at;
    double rate;
  };
  void apply(double in_rate);
  void build_table(double cutoff);
  // Output frames at the current step whose first tap lies before history frame `end` and
  // whose centre lies before history frame `until`.
  std::size_t ready(std::size_t end, std::size_t until) const;
  void emit(std::size_t count, float* out);

  double out_rate_;
  double rate_ = 0;             // source rate of the frames at the filter's centre
  double cutoff_ = 0;           // of the current table, as a fraction of the source's Nyquist
  std::uint64_t step_ = 0;      // source frames per output frame, 32.32 fixed point
  std::uint64_t pos_ = 0;       // first tap of the next output frame in the history, 32.32
  std::vector<Change> changes_; // rate changes not reached yet, in order
  std::vector<float> left_, right_;  // history of source frames, one array per channel
  std::vector<float> table_;    // (kPhases + 1) rows of kTaps coefficients
};

}  // namespace vpc
