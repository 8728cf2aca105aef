// The XM engine: libopenmpt plays one module from its first order position to its end (no
// loop, no fade-out) and reports the position it has reached.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace openmpt {
class module;
}

namespace vpc::soundkit {

struct Position {
  int order = -1;
  int pattern = -1;
  int row = -1;
  bool operator==(const Position&) const = default;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Loads a module image; returns kSoundOk or kSoundCorruptModule.
  int load(const std::vector<std::uint8_t>& file);
  bool loaded() const { return mod_ != nullptr; }
  // Renders `frames` interleaved stereo frames at `rate`; after the end of the module the rest is
  // silence. Returns the frames that came from the music.
  std::size_t render(int rate, float* out, std::size_t frames);
  bool ended() const { return ended_; }
  // Loaded and not rendered from since: in the state a new load would give.
  bool fresh() const { return mod_ && fresh_; }
  // The row being played (the engine has started it, at or before the end of what is rendered).
  Position position() const;
  // A lower bound on the frames at `rate` that a row lasts at the current speed and tempo (ticks
  // per row, ticks of 2.5 s / tempo each); 0 when there is no such bound.
  std::int64_t row_frames_at_least(int rate) const;

 private:
  std::unique_ptr<openmpt::module> mod_;
  bool ended_ = false;
  bool fresh_ = false;
};

}  // namespace vpc::soundkit
