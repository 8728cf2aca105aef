// The two show routines that wrap sound-kit calls: poll_music (once per frame of every section)
// and restart_frame_clock (after a mode change that alters the refresh rate). A non-zero kit
// result ends the program through sound_fatal_error.
#include "vpc/soundkit/soundkit.h"
#include "xmshow/show/show.h"

namespace xmshow {

void poll_music() {
  vpc::PlayInfo* info = nullptr;
  if (const int e = vpc::sound_get_play_info(vpc::play_handle, &info)) vpc::sound_fatal_error(e);
  if (info == nullptr) vpc::sound_fatal_error(vpc::kSoundUndefined);
  show_state.music_position = info->position;
  show_state.music_row = info->row;
}

int restart_frame_clock() {
  if (const int e = vpc::sound_measure_refresh(&show_state.refresh_period)) vpc::sound_fatal_error(e);
  if (const int e = vpc::sound_start_frame_timer(show_state.refresh_period, &on_frame_tick, nullptr, nullptr))
    vpc::sound_fatal_error(e);
  return 0;
}

}  // namespace xmshow
