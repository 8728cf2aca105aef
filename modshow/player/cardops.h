// The device operations: a table of twelve operations for each of the five device numbers
// (0 none, 1 Gravis UltraSound, 2 Sound Blaster, 3 Sound Blaster Pro, 4 DAC or PC speaker).
// The player reaches sound hardware only through these; every entry a device leaves empty does
// nothing.
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

class Player;

constexpr int kCardDevices = 5;
// The upload's answer for a sample that does not fit in the device's own memory.
constexpr std::uint32_t kNoCardMemory = 0xFFFFFFFFu;
enum CardDev : std::uint32_t { kNoCard = 0, kGus = 1, kSb = 2, kSbPro = 3, kDac = 4 };

// One device's column of the table. `ctx` is the driver's own state, handed back to every call.
struct CardOps {
  void* ctx = nullptr;
  bool (*cardenv)(void* ctx, Player& p) = nullop_found;
  bool (*cardprobe)(void* ctx, Player& p) = nullop_found;
  void (*cardinit)(void* ctx, Player& p) = nullop;
  void (*cardprep)(void* ctx, Player& p) = nullop;
  void (*cardclose)(void* ctx, Player& p) = nullop;
  // Sample data address and length in bytes; may replace `entry` with the device's own address,
  // or with kNoCardMemory when the device has no room left for the sample.
  void (*cardupload)(void* ctx, Player& p, std::uint32_t addr, std::uint32_t len,
                     std::uint32_t& entry) = nullop_upload;
  void (*cardupdate)(void* ctx, Player& p) = nullop;
  void (*cardpoke)(void* ctx, Player& p, std::uint32_t addr, std::uint8_t b) = nullop_poke;
  std::uint8_t (*cardpeek)(void* ctx, Player& p, std::uint32_t addr) = nullop_peek;
  void (*cardtempo)(void* ctx, Player& p) = nullop;
  void (*cardstart)(void* ctx, Player& p) = nullop;
  void (*cardstop)(void* ctx, Player& p) = nullop;

  static void nullop(void*, Player&) {}
  static bool nullop_found(void*, Player&) { return false; }
  static void nullop_upload(void*, Player&, std::uint32_t, std::uint32_t, std::uint32_t&) {}
  static void nullop_poke(void*, Player&, std::uint32_t, std::uint8_t) {}
  static std::uint8_t nullop_peek(void*, Player&, std::uint32_t) { return 0; }
};

using cardtable = std::array<CardOps, kCardDevices>;

// Byte access to samples kept in the module buffer (the devices that mix in software); an
// address outside the buffer reads 0 and is not written.
void bufpoke(void* ctx, Player& p, std::uint32_t addr, std::uint8_t b);
std::uint8_t bufpeek(void* ctx, Player& p, std::uint32_t addr);

}  // namespace modshow
