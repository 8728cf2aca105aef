#include "vpc/soundkit/engine.h"

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <sstream>
#include <string>

#include "vpc/soundkit/soundkit.h"

namespace vpc::soundkit {

namespace {
// Linear interpolation: the cheapest filter without audible zero-order-hold aliasing; the
// longer filters cost more than the machine's budget for a 14-channel module allows.
constexpr int kInterpolation = 2;
}  // namespace

Engine::Engine() = default;
Engine::~Engine() = default;

int Engine::load(const std::vector<std::uint8_t>& file) {
  mod_.reset();
  ended_ = false;
  try {
    std::ostringstream quiet;  // the engine's warnings are not the program's output
    const std::map<std::string, std::string> ctls{{"play.at_end", "stop"}};
    auto mod = std::make_unique<openmpt::module>(file, quiet, ctls);
    mod->set_repeat_count(0);
    mod->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, kInterpolation);
    mod_ = std::move(mod);
    fresh_ = true;
  } catch (const std::exception&) {
    return kSoundCorruptModule;
  }
  return kSoundOk;
}

std::size_t Engine::render(int rate, float* out, std::size_t frames) {
  std::size_t done = 0;
  fresh_ = false;
  if (mod_ && !ended_) {
    done = mod_->read_interleaved_stereo(rate, frames, out);
    if (done < frames) ended_ = true;
  }
  std::fill(out + done * 2, out + frames * 2, 0.0f);
  return done;
}

Position Engine::position() const {
  if (!mod_) return {};
  return Position{mod_->get_current_order(), mod_->get_current_pattern(), mod_->get_current_row()};
}

std::int64_t Engine::row_frames_at_least(int rate) const {
  if (!mod_ || ended_) return 0;
  const std::int64_t speed = mod_->get_current_speed();
  const std::int64_t tempo = mod_->get_current_tempo();
  if (speed <= 0 || tempo <= 0) return 0;
  // A tick is rate * 2.5 / tempo frames, rounded by the engine: a frame less per tick leaves
  // room for any rounding, and a pattern delay only makes the row longer.
  const std::int64_t tick = static_cast<std::int64_t>(rate) * 5 / (2 * tempo) - 1;
  return speed * tick;
}

}  // namespace vpc::soundkit
