// Choosing the sound device: the environment variables ULTRASND, BLASTER and DAC, the hardware
// probes (Gravis UltraSound memory test, Sound Blaster DSP reset and interrupt/DMA test), and
// the PC speaker as the last resort. `detectcard` (Player) runs the environment operations of
// devices 1..4 and then their probe operations; these are those operations.
//
// The parsers take the variable's value as a string and touch nothing else, so they can be
// tried on any text; the operations read the process's environment block and talk to the ports.
// Settings that could not name real hardware (non-digits where a digit belongs, an interrupt
// line outside 0..15, a DAC port among the motherboard's own) leave the variable unused, as if
// it named hardware that does not answer.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "modshow/player/cardops.h"

namespace modshow {

// A DMA channel: its address-register port, page-register port and number.
struct dmasetting {
  std::uint32_t dmaport = 0x02;
  std::uint32_t dmapage = 0x83;
  std::uint8_t dmachan = 1;
  bool operator==(const dmasetting&) const = default;
};
// Channels 1, 3 and 0, in this order.
extern const std::array<dmasetting, 3> dmatab;
// The interrupt lines the Sound Blaster probe tries, in this order.
extern const std::array<std::uint32_t, 5> irqtab;

// What the device layer shares: the detection's results, read by the drivers, and where the
// output buffers lie (set by the music's start before the detection runs).
struct cardstate {
  std::uint32_t gusport = 0;   // Gravis UltraSound base port
  std::uint32_t sbport = 0;    // Sound Blaster base port, 0 when none
  std::uint32_t sbirqnum = 0;  // its interrupt line 0..15; 0 = not determined
  dmasetting dma;              // its DMA channel
  std::uint8_t sbproflag = 0;  // 1: the DSP found is version 3 or later
  std::uint32_t dacport = 0;   // DAC output port; 0 = the PC speaker
  // Written by the card test's interrupt handler: slave in-service byte x 256 + master's.
  std::uint32_t irqseen = 0;
  // Linear addresses of `dmaring` (8 KB output ring; the card test's 2-byte transfer reads
  // from there) and of the voltab block (4100h bytes).
  std::uint32_t dmaring = 0;
  std::uint32_t voltab = 0;
};

// --- Environment ---

// The value of the variable `nameeq` ("DAC=", with the equals sign) in a DOS environment block:
// the first string that begins with it, case-sensitively, up to its NUL. `limit` bounds the
// bytes looked at for the NUL (0: up to the block's end); a value not ended within the block or
// the limit ends there. nullopt when the variable is missing.
std::optional<std::string_view> envvalue(std::span<const std::uint8_t> block,
                                         std::string_view nameeq, std::size_t limit = 0);
constexpr std::size_t kEnvValueLimit = 128;  // BLASTER and DAC look this far for the NUL

// ULTRASND: the port 2x0h from the character after the first non-blank one ("240,1,1,11,5").
// nullopt: nothing taken (a value shorter than three characters, or no digit there).
std::optional<std::uint32_t> parseultrasnd(std::string_view value);

// BLASTER: A (port), I (line), D (DMA channel 0, 1 or 3; any other setting keeps `dma`), each
// found by its upper-case letter anywhere in the value, else the lower-case one. False when the
// port or line is missing or malformed; `dma` is changed only on success.
struct blaster {
  std::uint32_t port = 0;
  std::uint32_t irq = 0;
};
std::optional<blaster> parseblaster(std::string_view value, dmasetting& dma);

// DAC: "" or blanks: 378h; Ln: printer n's port from the BIOS table (L0 the speaker); S or N:
// the speaker; else up to three upper-case hexadecimal digits. `lpt` holds the BIOS table's
// four words at 408h. The result is the port (0 = speaker) or nullopt (not found).
std::optional<std::uint32_t> parsedac(std::string_view value,
                                      const std::array<std::uint16_t, 4>& lpt);
// Lowest port a DAC may sit at: the ports below are the motherboard's (DMA, interrupt
// controllers, timer, keyboard, clock), and a DAC variable naming one is not used.
constexpr std::uint32_t kMinDacPort = 0x100;

// --- Messages (shown only when the print switch is on) ---
enum detectmsg {
  kMsgGusEnv, kMsgGusProbe, kMsgGusFound, kMsgSbEnv, kMsgSbProbe, kMsgSbFound, kMsgIrqDma,
  kMsgQueryPro, kMsgSbOld, kMsgSbPro, kMsgDacEnv, kMsgDacPort, kMsgDacSpeaker, kMsgNoCard,
  kDetectMessages
};
extern const std::array<const char*, kDetectMessages> detectmessages;  // each ends in CR LF

// --- The operations (they use the player's `card` state and ignore ctx) ---
bool gusenv(void* ctx, Player& p);
bool gusprobe(void* ctx, Player& p);
bool sbenv(void* ctx, Player& p);
bool sbprobe(void* ctx, Player& p);
bool sbproenv(void* ctx, Player& p);  // device 3's environment and probe operation alike
bool dacenv(void* ctx, Player& p);
bool dacprobe(void* ctx, Player& p);

// The memory test of a Gravis UltraSound at base port `port`: writes AAh to card address 100h,
// reads it back and restores the old byte.
bool gusmemtest(std::uint32_t port);

// Puts the environment and probe operations of devices 1..4 into the table.
void plugdetection(cardtable& ops);

// Messages and the environment block, for the card test.
void say(detectmsg m);
std::span<const std::uint8_t> envblock();

}  // namespace modshow
