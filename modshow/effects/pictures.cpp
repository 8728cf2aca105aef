// Parts 9 (pic: a still picture with its palette), 10 (blank: a cleared screen under the
// palette fader) and 14 (load: the fader alone), and the pictures that part 9 and the rotator
// show.
#include "modshow/effects/pictures.h"

#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

std::array<std::uint32_t, 4> pictab{};
std::uint32_t greetspic = 0;
std::uint32_t curpic = 0;

namespace {

void readwhole(const char* name, std::uint32_t buffer, std::uint32_t bytes) {
  const std::uint32_t h = openfile(name);
  readfile(h, buffer, bytes);
  closefile(h);
}

// The fader's frame loop of parts 10 and 14.
void fade_frames(std::int32_t part) {
  time.store(0);
  setpall();
  do {
    frame_steps();
    wait_retrace_start();
    resetpall();
    vpc::frame_presented();  // the screen changes only by its colours
    wait_retrace_end();
    getsync();
  } while (partnum() == part);
}

}  // namespace

std::uint32_t picture_record(std::uint32_t number) {
  return number < pictab.size() ? pictab[number] : greetspic;
}

void setmode13() { set_video_mode(0x13); }

void showpic() {
  const auto pixels = vpc::mem(curpic + kPicturePalette, kPicturePixels);
  vpc::vga_write_block(0, pixels.data(), kPicturePixels);
}

void setpicpal() { write_dac(vpc::mem(curpic - kPicturePalette, kPicturePalette)); }

void initpic() {
  pictab[0] = getmem_or_die(kPictureRecord);
  readwhole("kestor.dtA", pictab[0], kPictureRecord);
  const std::uint32_t header = getmem_or_die(3 * kPictureRecord);
  readwhole("header.dta", header, 3 * kPictureRecord);
  for (std::uint32_t n = 1; n <= 3; ++n) pictab[n] = header + (n - 1) * kPictureRecord;
  greetspic = getmem_or_die(kPictureRecord);
  readwhole("greets.dta", greetspic, kPictureRecord);
}

void mainpic() {
  constexpr std::int32_t kPart = 9;
  setmode13();
  getsync();
  if (partnum() != kPart) return;
  curpic = picture_record(static_cast<std::uint32_t>(sync[1]));
  curpic += kPicturePalette;
  setpicpal();
  curpic -= kPicturePalette;
  showpic();
  vpc::frame_presented();
  // Nothing to draw until the script moves on: let the machine run to its next event.
  do {
    vpc::idle();
    getsync();
  } while (partnum() == kPart);
}

void initblank() {}

void mainblank() {
  constexpr std::int32_t kPart = 10;
  setmode13();
  getsync();
  if (partnum() != kPart) return;
  fade_frames(kPart);
}

void initload() {}

void mainload() {
  constexpr std::int32_t kPart = 14;
  getsync();
  if (partnum() != kPart) return;
  fade_frames(kPart);
}

void reset_pictures() {
  pictab.fill(0);
  greetspic = 0;
  curpic = 0;
  reset_rotator();
}

}  // namespace modshow
