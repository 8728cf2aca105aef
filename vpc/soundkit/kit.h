// The kit's state on one machine: configuration, loaded modules, the output, the sync tracker,
// the frame timer and the timer interrupt. It is a device of the machine (created by the first
// kit call), so it goes away with the machine.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "vpc/devices/device.h"
#include "vpc/soundkit/engine.h"
#include "vpc/soundkit/frame_timer.h"
#include "vpc/soundkit/output.h"
#include "vpc/soundkit/soundkit.h"
#include "vpc/soundkit/sync.h"
#include "vpc/soundkit/timer.h"
#include "vpc/soundkit/xm_file.h"

namespace vpc::soundkit {

// What the set-up screen chooses.
struct Config {
  bool sound = true;  // false: "No sound" (the music still runs and keeps its time)
  int rate = 48000;   // mixing rate
};

struct LoadedModule {
  XmLayout layout;
  std::vector<std::uint8_t> image;  // the file with its sync commands blanked
  std::uint32_t memory_handle = 0;  // the extended-memory block that holds the module
  Engine engine;
};

class Kit final : public Device {
 public:
  explicit Kit(Machine& m) : m_(&m) {}
  ~Kit() override;
  // The kit works through the whole machine, which it is given when made.
  void attach(Board&) override {}

  // The kit of machine m, created on first use.
  static Kit& of(Machine& m);

  Machine& machine() { return *m_; }
  LoadedModule* module(SoundModule handle);
  // Closes everything the kit opened (timer, output, modules).
  void shut_down();

  Config config;
  bool initialized = false;
  std::vector<std::unique_ptr<LoadedModule>> modules;  // handle = index + 1
  SoundModule playing = 0;
  Output output;
  SyncTracker sync;
  FrameTimer frame;
  KitTimer timer;
  // The polls of the play record: when the last one ended (a call at that very time polls
  // again), what it returned, and how many polls in a row came back to back with the record
  // unchanged.
  ns_t poll_end = -1;
  PlayInfo poll_seen;
  int poll_streak = 0;

 private:
  Machine* m_ = nullptr;
};

// device.cpp: fills sound_device for the output that `config` selects.
void fill_device_record(const Config& config);
// setup_screen.cpp: the set-up dialogue; returns 1 confirmed, 0 cancelled.
int run_setup_screen(Machine& m, Config& config);
// module_file.cpp: reads a whole file through the DOS file layer of the data directory;
// kSoundOutOfMemory, without reading, for a file larger than the extended-memory pool.
int read_module_file(Machine& m, const char* name, std::vector<std::uint8_t>& out);

}  // namespace vpc::soundkit
