// The picture parts' state: four numbered picture records and the greets picture read in the
// init pass, the current picture, and the rotator's turn, scroll and buffers.
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

constexpr std::uint32_t kPicturePalette = 768;
constexpr std::uint32_t kPicturePixels = 64000;
constexpr std::uint32_t kPictureRecord = kPicturePalette + kPicturePixels;  // 64768

extern std::array<std::uint32_t, 4> pictab;  // picture records 0..3
extern std::uint32_t greetspic;
extern std::uint32_t curpic;
// The record a picture number names: 0..3 their own, every other number the greets picture.
std::uint32_t picture_record(std::uint32_t number);

void setmode13();
void showpic();
void setpicpal();

struct rotatorstate {
  std::uint8_t rotangle = 0;
  std::uint32_t rotx = 0, roty = 0;
};
extern rotatorstate rotator;
extern std::uint32_t rotpic;     // the picture record and a second copy of its pixels
extern std::uint32_t rotframe;   // the off-screen frame
extern std::uint32_t anglerows;  // 256 rows of 320 texel offsets from "plurd.d1"
constexpr std::uint32_t kAngleRowsBytes = 163840;
constexpr std::uint32_t kRotpicBytes = kPictureRecord + kPicturePixels;
void rotateframe();
// The first half of rotateframe: the frame built in `rotframe` for the current turn and scroll.
void rotatepicture();

}  // namespace modshow
