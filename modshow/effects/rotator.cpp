// Part 8, rotator: a picture turning and scrolling, tiled without end. Each frame copies two
// rows of precomputed texel offsets (the turn's column steps and, a quarter turn later, its
// row steps), adds the scroll to one of them, and reads every pixel as the sum of two offsets
// into the picture doubled below itself.
#include <algorithm>
#include <cstring>

#include "modshow/effects/parts.h"
#include "modshow/effects/pictures.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

rotatorstate rotator;
std::uint32_t rotpic = 0;
std::uint32_t rotframe = 0;
std::uint32_t anglerows = 0;

namespace {
constexpr std::uint32_t kRowValues = 320;
constexpr std::uint32_t kRowBytes = 2 * kRowValues;
constexpr std::uint32_t kWrap = 64000;
std::uint32_t rotvideo = 0;
// Offsets of row k and row k + 64 of `anglerows` for each turn k, made absolute at init.
std::array<std::array<std::uint32_t, 2>, 256> rowpairs{};
std::array<std::uint16_t, kRowValues> colline{}, rowline{};
std::array<std::uint32_t, 256> rotrows{};

void copy_row(std::uint32_t at, std::array<std::uint16_t, kRowValues>& line) {
  const auto src = vpc::mem(at, kRowBytes);
  for (std::uint32_t i = 0; i < kRowValues; ++i)
    line[i] = static_cast<std::uint16_t>(src[2 * i] | src[2 * i + 1] << 8);
}
}  // namespace

void initrotator() {
  rotvideo = vpc::Memory::kVgaWindow;
  rotframe = getmem_or_die(kPictureRecord);
  rotpic = getmem_or_die(kRotpicBytes);
  curpic = rotpic;
  anglerows = getmem_or_die(kAngleRowsBytes);
  const std::uint32_t h = openfile("plurd.d1");
  readfile(h, anglerows, kAngleRowsBytes);
  closefile(h);
  // An offset must lie inside the picture, or a pixel would be read beyond the doubled copy:
  // each is taken modulo 64000.
  const auto rows = vpc::mem(anglerows, kAngleRowsBytes);
  for (std::uint32_t i = 0; i < kAngleRowsBytes; i += 2) {
    const auto v = static_cast<std::uint16_t>((rows[i] | rows[i + 1] << 8) % kWrap);
    rows[i] = static_cast<std::uint8_t>(v);
    rows[i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  for (std::uint32_t k = 0; k < 256; ++k)
    rowpairs[k] = {anglerows + k * kRowBytes, anglerows + ((k + 64) & 0xFF) * kRowBytes};
  for (std::uint32_t y = 0; y < 256; ++y) rotrows[y] = 320 * y;
}

void rotatepicture() {
  const std::uint8_t k = rotator.rotangle;
  copy_row(rowpairs[k][0], colline);
  copy_row(rowpairs[k][1], rowline);
  const std::uint32_t base = rotrows[rotator.roty] + rotator.rotx;
  for (std::uint32_t c = kRowValues; c-- > 0;) {
    std::uint32_t v = colline[c] + base;
    if (v > kWrap) v -= kWrap;
    colline[c] = static_cast<std::uint16_t>(v);
  }
  const auto pic = vpc::mem(curpic, kRotpicBytes - kPicturePalette);
  const auto frame = vpc::mem(rotframe, kPicturePixels);
  for (std::uint32_t r = 0; r < 200; ++r) {
    const std::uint8_t* row = pic.data() + rowline[r];
    std::uint8_t* out = frame.data() + 320 * r;
    for (std::uint32_t c = 0; c < kRowValues; ++c) out[c] = row[colline[c]];
  }
  vpc::work(vpc::Work::rotator_pixel, kPicturePixels);
}

void rotateframe() {
  rotatepicture();
  wait_retrace_start();
  const auto frame = vpc::mem(rotframe, kPicturePixels);
  vpc::vga_write_block(rotvideo - vpc::Memory::kVgaWindow, frame.data(), kPicturePixels);
  vpc::frame_presented();
  const int steps = frame_steps();
  for (int s = 0; s < steps; ++s) {
    rotator.rotangle = static_cast<std::uint8_t>(rotator.rotangle + sd_regs[3]);
    rotator.rotx += sd_regs[1];
    rotator.roty += sd_regs[2];
  }
  if (rotator.rotx > 319) rotator.rotx = 0;
  if (rotator.roty > 199) rotator.roty = 0;
}

void mainrotator() {
  constexpr std::int32_t kPart = 8;
  const std::uint32_t kept = curpic;
  s2o();
  if (partnum() == kPart) {
    // Picture numbers 4..255 show the greets picture, as the pic part does.
    const std::uint32_t p = picture_record(sd_regs[4]);
    curpic = rotpic;
    const auto src = vpc::mem(p, kPictureRecord);
    const auto dst = vpc::mem(rotpic, kRotpicBytes);
    std::memcpy(dst.data(), src.data(), kPictureRecord);
    std::memcpy(dst.data() + kPictureRecord, src.data() + kPicturePalette, kPicturePixels);
    vpc::work(vpc::Work::memory_byte, kRotpicBytes);
    setmode13();
    curpic = rotpic + kPicturePalette;
    setpicpal();
    time.store(0);
    do {
      rotateframe();
      s2o();
    } while (partnum() == kPart);
  }
  curpic = kept;
}

void reset_rotator() {
  rotator = {};
  rotpic = rotframe = anglerows = 0;
  rotvideo = 0;
  rowpairs = {};
}

}  // namespace modshow
