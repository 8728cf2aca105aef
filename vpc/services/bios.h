// BIOS services: INT 10h video (mode set 00h, read mode 0Fh, select page 05h) and INT 16h
// keyboard (00h/10h: wait for a key and take it; 01h/11h: is a key waiting, ZF clear and AX =
// the key, which stays in the buffer). Video is in bios_video.cpp, the keyboard in
// bios_keyboard.cpp.
#pragma once
#include <cstdint>
#include <optional>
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
  // The next key as INT 16h 00h/01h see it, passing over (and dropping) the keys an 84-key
  // keyboard cannot type; `take` takes it out of the buffer. nullopt when none waits.
  std::optional<std::uint16_t> next_standard_key(bool take);
  // Ctrl+Break as the keyboard interrupt handles it: the buffer emptied, the break flag of the
  // BIOS data area set, INT 1Bh raised, then 0000h stored.
  void ctrl_break();

 private:
  Machine* m_ = nullptr;
};

}  // namespace vpc
