// The kit's operations as the program calls them.
#include "vpc/soundkit/kit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vpc/machine/machine.h"
#include "vpc/soundkit/errors.h"

namespace vpc {

SoundDevice sound_device;
PlayInfo play_info;
PlayHandle play_handle = 0;
int display_sync_ok = 0;

}  // namespace vpc

namespace vpc::soundkit {

namespace {

void irq_work(void* ctx) {
  Kit& k = *static_cast<Kit*>(ctx);
  const ns_t now = k.machine().now();
  k.frame.service(now);
  k.output.advance(now);
  k.sync.dispatch(k.machine(), now);
}

// Every operation costs the machine a kit call, charged on entry.
struct Call {
  Machine& m;
  Kit& kit;
  Call() : m(Machine::current()), kit(Kit::of(m)) { m.spend(m.costs.soundkit_call); }
};

}  // namespace

Kit::~Kit() {
  // The machine is going away: let go of it without touching its ports.
  frame.stop();
  timer.detach();
  output.close();
}

Kit& Kit::of(Machine& m) {
  if (Kit* k = m.find_device<Kit>()) return *k;
  return m.add_device<Kit>(m);
}

LoadedModule* Kit::module(SoundModule handle) {
  if (handle == 0 || handle > modules.size()) return nullptr;
  return modules[handle - 1].get();
}

void Kit::shut_down() {
  frame.stop();
  timer.remove();
  sync.stop();
  output.close();
  playing = 0;
  for (auto& mod : modules)
    if (mod && mod->memory_handle) m_->mem.ext_free(mod->memory_handle);
  modules.clear();
  initialized = false;
}

}  // namespace vpc::soundkit

namespace vpc {

using soundkit::Kit;

int sound_set_defaults() {
  soundkit::Call c;
  c.kit.config = soundkit::Config{};
  display_sync_ok = 1;
  play_info = PlayInfo{};
  play_handle = 0;
  soundkit::fill_device_record(c.kit.config);
  return kSoundOk;
}

int sound_setup_screen() {
  soundkit::Call c;
  return soundkit::run_setup_screen(c.m, c.kit.config);
}

int sound_init() {
  soundkit::Call c;
  if (!c.kit.initialized) {
    c.kit.output.open(c.m, c.kit.config.rate, c.kit.config.sound);
    c.kit.timer.install(c.m, &soundkit::irq_work, &c.kit);
    soundkit::fill_device_record(c.kit.config);
    c.kit.initialized = true;
  }
  return kSoundOk;
}

int sound_load_module(const char* file_name, int, SampleRoutine sample_routine,
                      SoundModule* module) {
  soundkit::Call c;
  if (!c.kit.initialized) return kSoundNotInitialized;
  if (!file_name || !module) return kSoundBadArgument;
  *module = 0;
  auto mod = std::make_unique<soundkit::LoadedModule>();
  std::vector<std::uint8_t> file;
  if (const int err = soundkit::read_module_file(c.m, file_name, file)) return err;
  if (const int err = soundkit::read_xm_layout(file, mod->layout)) return err;
  // The module lives in the machine's extended memory, like any loaded data.
  if (file.size() > UINT32_MAX) return kSoundOutOfMemory;
  const auto block = c.m.mem.ext_alloc(static_cast<std::uint32_t>(file.size()));
  if (!block) return kSoundOutOfMemory;
  std::ranges::copy(file, c.m.mem.span(block->linear, static_cast<std::uint32_t>(file.size())).begin());
  mod->memory_handle = block->handle;
  soundkit::strip_sync_commands(file);
  mod->image = std::move(file);
  if (const int err = mod->engine.load(mod->image)) {
    c.m.mem.ext_free(block->handle);
    return err;
  }
  c.kit.modules.push_back(std::move(mod));
  *module = static_cast<SoundModule>(c.kit.modules.size());
  if (sample_routine)
    for (int s = 1; s <= c.kit.modules.back()->layout.samples; ++s)
      sample_routine(static_cast<std::uint32_t>(s));
  return kSoundOk;
}

int sound_measure_refresh(std::uint32_t* period) {
  soundkit::Call c;
  if (!period) return kSoundBadArgument;
  const std::uint32_t measured = soundkit::measure_refresh(c.m);
  if (measured == 0) {
    *period = soundkit::kFallbackPeriod;
    display_sync_ok = 0;
  } else {
    *period = measured;
  }
  return kSoundOk;
}

int sound_start_frame_timer(std::uint32_t period, FrameRoutine before_retrace,
                            FrameRoutine at_retrace, FrameRoutine after_frame) {
  soundkit::Call c;
  if (!c.kit.initialized) return kSoundNotInitialized;
  if (period == 0) return kSoundBadArgument;
  c.kit.frame.start(c.m, display_sync_ok != 0, period, before_retrace, at_retrace, after_frame);
  return kSoundOk;
}

int sound_stop_frame_timer() {
  soundkit::Call c;
  c.kit.frame.stop();
  return kSoundOk;
}

int sound_play_module(SoundModule module, int) {
  soundkit::Call c;
  Kit& kit = c.kit;
  if (!kit.initialized) sound_fatal_error(kSoundNotInitialized);
  soundkit::LoadedModule* mod = kit.module(module);
  if (!mod) sound_fatal_error(kSoundBadHandle);
  // Each play starts from a freshly loaded engine: order position 0, row 0, nothing sounding.
  if (!mod->engine.fresh())
    if (const int err = mod->engine.load(mod->image)) sound_fatal_error(err);
  kit.sync.start(&mod->layout);
  kit.output.play(&mod->engine, &kit.sync);
  kit.playing = module;
  play_info = PlayInfo{};
  play_handle = module;
  return kSoundOk;
}

int sound_set_sync_callback(PlayHandle handle, SyncRoutine routine) {
  soundkit::Call c;
  if (handle == 0 || handle != c.kit.playing) return kSoundBadHandle;
  c.kit.sync.set_routine(routine);
  return kSoundOk;
}

// Polling the play record skips ahead. A call at the very time the previous one ended (no other
// platform call in between) polls again; after two such polls in a row that found the record
// unchanged, the program is taken to be in a loop that only polls a record that only events
// change. Time then advances in whole call-cost steps to the last step that ends before the
// next scheduled event, so this call ends, and the program reads the record, when plain
// polling's first call past the event would, with every event and interrupt between the same
// calls. (One back-to-back poll is not enough: a section's last poll and the next section's
// first come back to back, and what the program does after the second may differ.)
int sound_get_play_info(PlayHandle handle, PlayInfo** info) {
  Machine& m = Machine::current();
  soundkit::Kit* found = m.find_device<soundkit::Kit>();
  soundkit::Kit& kit = found ? *found : soundkit::Kit::of(m);
  const ns_t step = m.costs.soundkit_call;
  const bool again = m.now() == kit.poll_end;
  const int streak = kit.poll_streak;
  const bool valid = info && handle != 0 && handle == kit.playing;
  if (valid && again && streak >= 2 && step > 0) {
    const ns_t next = m.sched.next_deadline();
    if (next != std::numeric_limits<ns_t>::max() && next > m.now() + step) {
      const ns_t room = next - m.now() - 1;
      // The next event is nearly always well within 32 bits of nanoseconds away, where the
      // division is cheaper.
      if (room <= UINT32_MAX && step <= UINT32_MAX)
        m.spend(room - static_cast<std::uint32_t>(room) % static_cast<std::uint32_t>(step));
      else
        m.spend(room / step * step);
    }
  }
  m.spend(step);  // the call's own cost, as every kit operation's
  kit.poll_end = -1;
  kit.poll_streak = 0;
  if (!info) return kSoundBadArgument;
  if (handle == 0 || handle != kit.playing) return kSoundBadHandle;
  const PlayInfo& seen = kit.poll_seen;
  const bool same = play_info.position == seen.position && play_info.pattern == seen.pattern &&
                    play_info.row == seen.row && play_info.sync_value == seen.sync_value;
  kit.poll_streak = again && same ? streak + 1 : 0;
  kit.poll_seen = play_info;
  *info = &play_info;
  kit.poll_end = m.now();
  return kSoundOk;
}

int sound_stop_module(SoundModule module) {
  soundkit::Call c;
  if (!c.kit.module(module)) return kSoundBadHandle;
  if (c.kit.playing == module) {
    c.kit.output.stop();
    c.kit.sync.stop();
    c.kit.sync.set_routine(nullptr);
    c.kit.playing = 0;
  }
  return kSoundOk;
}

int sound_free_module(SoundModule module) {
  soundkit::Call c;
  soundkit::LoadedModule* mod = c.kit.module(module);
  if (!mod) return kSoundBadHandle;
  if (c.kit.playing == module) {
    c.kit.output.stop();
    c.kit.sync.stop();
    c.kit.playing = 0;
  }
  if (mod->memory_handle) c.m.mem.ext_free(mod->memory_handle);
  c.kit.modules[module - 1].reset();
  return kSoundOk;
}

int sound_close() {
  soundkit::Call c;
  c.kit.shut_down();
  return kSoundOk;
}

}  // namespace vpc
