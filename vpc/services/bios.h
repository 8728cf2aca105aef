// BIOS services: INT 10h video (mode set 00h, read mode 0Fh, select page 05h) and INT 16h
// keyboard (00h: wait for a key and take it; 01h: is a key waiting, ZF clear and AX = the key,
// which stays in the buffer). Video is in bios_video.cpp, the keyboard in bios_keyboard.cpp.
#pragma once
#include <string_view>

#include "vpc/core/regs.h"

namespace vpc {

class Machine;

class Bios {
 public:
  void attach(Machine& m);
  void int10(Regs& r);
  void int16(Regs& r);
  // Console text onto the text screen at the cursor, as the BIOS teletype writes it (text
  // mode only; bios_video.cpp).
  void teletype(std::string_view text);

 private:
  Machine* m_ = nullptr;
};

}  // namespace vpc
