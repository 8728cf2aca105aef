// The kernel's small services: selectors for flat memory windows, extended-memory blocks that
// are all released on exit, whole-file reading with a fatal error exit, and console output
// behind a print switch. Thin layers over DPMI and DOS.
#pragma once
#include <array>
#include <cstdint>

#include "vpc/pc.h"

namespace modshow {

struct memhandles_t {
  std::uint32_t count = 0;
  std::array<std::uint32_t, 256> handle{};
};
extern memhandles_t memhandles;
extern std::uint8_t printon;

struct selresult {
  std::uint32_t selector = 0;
  bool failed = true;
};
struct memresult {
  std::uint32_t linear = 0;
  bool failed = true;
};

selresult makeglobseg(std::uint32_t base);
inline selresult makeglobsegabs(std::uint32_t base) { return makeglobseg(base); }
bool delglobseg(std::uint32_t selector);

memresult getmem(std::uint32_t size);
// getmem for callers that cannot go on without the block: ends the program with a message and
// status 255 when the machine has no memory left.
std::uint32_t getmem_or_die(std::uint32_t size);
void freeallmem();

// DPMI 0204h / 0205h: get and set a protected-mode interrupt vector.
vpc::FarPtr getvect(std::uint8_t n);
void setvect(std::uint8_t n, vpc::FarPtr p);

std::uint32_t openfile(const char* name);
std::uint32_t lenfile(std::uint32_t handle);
void loadfile(std::uint32_t handle, std::uint32_t buffer, std::uint32_t count);
void readfile(std::uint32_t handle, std::uint32_t buffer, std::uint32_t count);
void closefile(std::uint32_t handle);

void printstr(std::uint32_t handle, const char* text, std::uint32_t limit);
void printout(const char* text);
void printout_limited(const char* text, std::uint32_t limit);
void printerr(const char* text);

enum class fileerr { load, open };
[[noreturn]] void fileerror(fileerr which);
// Ends the program with a DOS message and status 255 (a resource the machine cannot give).
[[noreturn]] void fatal(const char* message);

// A scratch area in conventional memory through which names and texts reach DOS.
void init_services();
void reset_services();

}  // namespace modshow
