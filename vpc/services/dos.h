// DOS services (INT 21h) as a DOS extender passes them on to 32-bit programs: buffers are flat
// DS:EDX addresses, read and write counts are 32-bit (ECX, result in EAX).
//
//   02h  character DL to standard output        06h  DL=FFh: key if one waits (ZF set when
//   07h, 08h  wait for a key, no echo (AL)            none), otherwise character DL out
//   09h  "$"-terminated string at DS:EDX out    0Bh  AL=FFh when a key waits, else 00h
//   3Dh  open DS:EDX read-only (AL access 0)    3Eh  close BX
//   3Fh  read ECX bytes from BX to DS:EDX       40h  write ECX bytes from DS:EDX to BX
//   42h  seek BX by CX:DX, method AL -> DX:AX   48h  allocate BX paragraphs -> AX selector
//   49h  free the block of selector ES          4Ch  terminate with status AL
// Files come from the data directory only (files.h) and are read-only; handles 1 and 2 write
// to the machine's console. Errors set carry with the DOS error code in AX. Any other function
// is a fault naming it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "vpc/core/regs.h"
#include "vpc/services/environment.h"
#include "vpc/services/files.h"

namespace vpc {

class Machine;

class Dos {
 public:
  void attach(Machine& m);
  void int21(Regs& r);

  FileLayer& files() { return files_; }
  // The program's PSP and environment block (environment.h).
  const ProcessBlocks& process() const { return process_; }

  // Waits for a key and takes it, as the console input functions do: through the BIOS's
  // standard read (grey keys as their keypad twins, keys only the enhanced keyboard has passed
  // over); an extended key (ASCII 0) gives 0 first and its scan code at the next call.
  std::uint8_t console_key();
  bool console_key_waiting();

 private:
  void open(Regs& r);
  void read(Regs& r);
  void write(Regs& r);
  void seek(Regs& r);
  void alloc(Regs& r);
  void print_dollar_string(Regs& r);
  void direct_console(Regs& r);
  std::string name_at(std::uint16_t sel, std::uint32_t off);
  static void fail(Regs& r, std::uint16_t code);

  Machine* m_ = nullptr;
  FileLayer files_;
  ProcessBlocks process_;
  std::optional<std::uint8_t> pending_scan_;  // second byte of an extended key
};

}  // namespace vpc
