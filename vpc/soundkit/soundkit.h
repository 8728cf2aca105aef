// The sound kit of xmshow: XM playback (libopenmpt) with sync-command callbacks, the position
// record, a display-synchronised frame timer on IRQ 0, a set-up screen, the device record and
// error codes. The program calls these operations like any library linked into a DOS program;
// each call is a platform call on the current machine (it costs Costs::soundkit_call of
// virtual time and may deliver interrupts).
//
// Order of use: sound_set_defaults, sound_setup_screen, sound_init, sound_load_module,
// sound_measure_refresh, sound_start_frame_timer, sound_play_module, sound_set_sync_callback;
// sound_get_play_info while playing; sound_stop_module, sound_free_module, sound_close.
// Every operation returns 0 or a sound_error_code, except sound_setup_screen (1 confirmed,
// 0 cancelled) and sound_fatal_error (does not return).
#pragma once
#include <cstdint>

namespace vpc {

enum sound_error_code : int {
  kSoundOk = 0,
  kSoundUndefined,       // "Undefined error"
  kSoundNotInitialized,  // "Sound kit not initialized"
  kSoundFileNotFound,    // "File not found"
  kSoundFileRead,        // "Error reading file"
  kSoundNotXm,           // "Not an XM module"
  kSoundCorruptModule,   // "Truncated or corrupt module"
  kSoundOutOfMemory,     // "Out of memory"
  kSoundNoDevice,        // "No sound device"
  kSoundBadHandle,       // "Invalid module or play handle"
  kSoundBadArgument,     // "Invalid argument"
  kSoundErrorCount
};

// The output the kit plays through. card_names[card_type - 1] is the model name.
struct SoundDevice {
  const char* id_text = "";
  int card_type = 1;
  const char* const* card_names = nullptr;
  int card_count = 0;
  unsigned port = 0;
  int irq = 0;
  int dma = 0;
};

// The player's position record, updated when a row starts.
struct PlayInfo {
  std::uint32_t position = 0;    // order position
  std::uint32_t pattern = 0;     // pattern played at that position
  std::uint32_t row = 0;         // row within the pattern
  std::uint32_t sync_value = 0;  // the last sync command's value
};

using SoundModule = std::uint32_t;  // module handle, 0 = none
using PlayHandle = std::uint32_t;   // handle of a playing module, 0 = none

// Called from the kit's timer interrupt for every sync command (XM effect W) at the start of
// its row: (value, order position, row). Runs with interrupts disabled.
using SyncRoutine = void (*)(std::uint32_t value, std::uint32_t position, std::uint32_t row);
// Frame-timer routines, called from the kit's timer interrupt with interrupts disabled.
using FrameRoutine = void (*)();
// Called once per sample (1-based number) while a module loads.
using SampleRoutine = void (*)(std::uint32_t sample);

// Records the program reads; only the kit writes them.
extern SoundDevice sound_device;
extern PlayInfo play_info;
extern PlayHandle play_handle;
extern int display_sync_ok;

// Resets the configuration to its defaults (automatic device choice, 48000 Hz), sets
// display_sync_ok = 1 and the fallback display rate to 70 Hz.
int sound_set_defaults();
// Interactive set-up on the terminal; takes the defaults without asking (and says so in one
// line) when stdin is not a terminal or the machine setting "setup" is "auto". 1 confirmed,
// 0 cancelled (the configuration is then left as it was).
int sound_setup_screen();
// Opens the output, installs the kit's IRQ 0 handler and fills sound_device. A failure ends
// the program through sound_fatal_error.
int sound_init();
// Loads an XM module through DOS from the data directory. `load_samples` is accepted for
// compatibility (samples are always loaded); `sample_routine` may be null.
int sound_load_module(const char* file_name, int load_samples, SampleRoutine sample_routine,
                      SoundModule* module);
// Stores the current display mode's frame period in counts of the 1193180 Hz timer clock.
// When the display cannot be followed (machine setting "refresh_fails" = "1") it stores the
// 70 Hz period 17045, clears display_sync_ok and still returns 0.
int sound_measure_refresh(std::uint32_t* period);
// Calls `before_retrace` once per display frame just before vertical retrace begins (at the
// plain rate given by `period` when display_sync_ok is 0); `at_retrace` and `after_frame`
// (may be null) at the retrace start, in that order.
int sound_start_frame_timer(std::uint32_t period, FrameRoutine before_retrace,
                            FrameRoutine at_retrace, FrameRoutine after_frame);
// No more frame-timer calls; the music plays on.
int sound_stop_frame_timer();
// Starts the module at order position 0, row 0; sets play_handle. Failures end the program
// through sound_fatal_error.
int sound_play_module(SoundModule module, int extra_channels);
int sound_set_sync_callback(PlayHandle handle, SyncRoutine routine);
// *info = &play_info (the live record).
int sound_get_play_info(PlayHandle handle, PlayInfo** info);
int sound_stop_module(SoundModule module);
int sound_free_module(SoundModule module);
// Stops everything, restores the timer interrupt and closes the output.
int sound_close();
// sound_close, then "MIDAS Error: <message>\n" on the error stream and exit status 255.
[[noreturn]] void sound_fatal_error(int code);

}  // namespace vpc
