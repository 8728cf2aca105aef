#include "xmshow/show/entry.h"

#include "vpc/pc.h"
#include "vpc/soundkit/soundkit.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/script.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

constexpr const char* kMusicName = "quendral.xm";

void set_video_mode(std::uint16_t mode) {
  vpc::Regs r;
  r.set_ax(mode);
  vpc::int86(0x10, r);
}

// The model name that the kit's card-name table gives for the device's card type (type 1 is
// the first name); empty when the type is outside the table.
const char* card_name(const vpc::SoundDevice& d) {
  if (d.card_names == nullptr || d.card_type < 1 || d.card_type > d.card_count) return "";
  return d.card_names[d.card_type - 1];
}

void check(int result) {
  if (result != 0) vpc::sound_fatal_error(result);
}

void start_up() {
  alloc_dos_blocks();
  vpc::sound_set_defaults();
  vpc::sound_setup_screen();
  set_video_mode(0x03);  // also clears what the set-up left on the screen
  vpc::sound_init();
  const vpc::SoundDevice& d = vpc::sound_device;
  vpc::crt::printf("Using %s\n%s, using port %X, IRQ %i and DMA %i\n", d.id_text ? d.id_text : "",
                   card_name(d), d.port, d.irq, d.dma);
  vpc::crt::puts("Loading music");
  check(vpc::sound_load_module(kMusicName, 1, nullptr, &show_state.music_module));
  set_video_mode(0x13);
  check(vpc::sound_measure_refresh(&show_state.refresh_period));
  if (vpc::display_sync_ok == 0) {
    vpc::crt::printf(
        "Warning! Unable to synchronize to display refresh!\n"
        "This can lead to problems in music output and flickering.\n"
        "This usually happens only when running under Windows 95 - please consider\n"
        "running DOS programs in DOS instead.\n"
        "Press any key to continue\n");
    vpc::crt::getch();
  }
  check(vpc::sound_start_frame_timer(show_state.refresh_period, &on_frame_tick, nullptr, nullptr));
  vpc::sound_play_module(show_state.music_module, 0);
  check(vpc::sound_set_sync_callback(vpc::play_handle, &on_music_sync));
  vpc::sound_stop_frame_timer();  // the first two sections pace themselves on the display
}

void shut_down() {
  vpc::sound_stop_module(show_state.music_module);
  check(vpc::sound_free_module(show_state.music_module));
  vpc::sound_close();
  set_video_mode(0x03);
}

}  // namespace

int main() {
  start_up();
  run_show_script();
  shut_down();
  return 0;
}

void reset_program_data() {
  reset_show_state();
  reset_block_tables();
  reset_picture_slots();
  reset_saved_palette();
  reset_scene_state();
}

}  // namespace xmshow
