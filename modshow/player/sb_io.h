// Register-level access to a Sound Blaster and the 8237 DMA controller, and the protected-mode
// interrupt vectors, shared by the card test of the detection and the sound drivers.
#pragma once
#include <cstdint>

#include "modshow/kernel/services.h"
#include "vpc/pc.h"

namespace modshow {

// DSP reset at `port`: 1 then 0 to port + 6, then up to 200 polls of port + 0Eh for AAh at
// port + 0Ah. True when the DSP answered.
bool dspreset(std::uint32_t port);
// Waits (without a limit) until the DSP takes a byte at port + 0Ch, then writes it.
void dspwrite(std::uint32_t port, std::uint8_t b);
// Waits (without a limit) until the DSP has a byte for port + 0Ah, then reads it.
std::uint8_t dspread(std::uint32_t port);

// Programs 8-bit DMA channel `chan` (address port `dmaport`, page port `dmapage`) to play
// count1 + 1 bytes from linear address `addr`, auto-initialising, and unmasks it.
void setdma(std::uint32_t dmaport, std::uint32_t dmapage, std::uint8_t chan, std::uint32_t addr,
            std::uint16_t count1);
// Masks DMA channel `chan`.
void maskdma(std::uint8_t chan);

// The interrupt vector of a line: 8 + line on the master, 70h + line - 8 on the slave.
std::uint8_t irqvector(std::uint32_t line);

}  // namespace modshow
