// The Gravis UltraSound's GF1 synthesiser at a configurable base port G with 256 KB to 1 MB of
// card memory (DRAM). Ports: G+0 mix control, G+6 interrupt status, G+102h voice select,
// G+103h register select, G+104h data (16-bit; the low byte alone at G+104h), G+105h data
// (8-bit registers, or the high byte), G+107h DRAM data at the address of registers 43h/44h.
//
// Voice registers (written as 00h-0Dh, read as 80h-8Dh, acting on the selected voice):
// 00h control, 01h frequency control, 02h/03h loop start, 04h/05h end, 06h-08h volume ramp
// (stored only: ramps are not run), 09h current volume, 0Ah/0Bh current position, 0Ch pan,
// 0Dh volume-ramp control. Global registers: 0Eh (read 8Eh) active voices, 41h DMA control,
// 43h/44h DRAM address, 45h timer control, 46h/47h timer counts, 48h sampling frequency, 49h
// sampling control, 4Ch reset, 8Fh interrupt source. Stored global registers read back as
// written; the card raises no interrupts (its timers, DMA and sampling are not run).
//
// The synthesiser produces one stereo frame per voice pass: 617400 / active voices frames a
// second (44100 Hz at 14 voices). Each running voice steps its position by the frequency control
// / 1024 samples per frame through 8-bit signed card memory (linear interpolation between
// neighbouring bytes, as the card does), loops between loop start and end or stops at the end,
// and is scaled by the logarithmic current volume (1000h per doubling, F000h = full scale) and
// the pan position (0 left .. 15 right). Output is enabled by bit 1 of the reset register.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "vpc/core/audio_bus.h"
#include "vpc/devices/device.h"

namespace vpc {

class Gf1 : public Device, public AudioSource {
 public:
  static constexpr int kVoices = 32;
  static constexpr std::int64_t kVoiceClock = 617400;  // voice passes per second, in all
  static constexpr std::uint32_t kAddressSpace = 1u << 20;

  Gf1(std::uint16_t port, std::uint32_t dram_kb);
  ~Gf1() override;
  void attach(Board& b) override;
  void render_to(ns_t t) override;

  // Inspection for tests.
  std::uint16_t port() const { return port_; }
  std::uint32_t dram_size() const { return static_cast<std::uint32_t>(dram_.size()); }
  int active_voices() const { return (active_ & 0x1F) + 1 < 14 ? 14 : (active_ & 0x1F) + 1; }
  double output_rate() const { return static_cast<double>(kVoiceClock) / active_voices(); }
  std::uint8_t dram(std::uint32_t addr) const { return addr < dram_.size() ? dram_[addr] : 0; }
  std::uint16_t voice_reg(int voice, int reg) const;  // as read through register 80h + reg
  std::uint8_t global_reg(int reg) const;             // as read through its read number

 private:
  struct Voice {
    std::uint8_t control = 0x03;  // bit 0 stopped, bit 1 stop, bit 3 loop, bit 6 backwards
    std::uint16_t freq = 0;
    std::uint32_t start = 0;  // addresses: bits 28-16 = address bits 19-7, 15-9 = bits 6-0,
    std::uint32_t end = 0;    // 8-0 = fraction (1/512 of a byte)
    std::uint32_t pos = 0;
    std::uint8_t ramp_rate = 0, ramp_start = 0, ramp_end = 0;
    std::uint16_t volume = 0;
    std::uint8_t pan = 7;
    std::uint8_t ramp_control = 0x03;
  };

  std::uint8_t read8(std::uint16_t port);
  void write8(std::uint16_t port, std::uint8_t v);
  std::uint16_t read16(std::uint16_t port);
  void write16(std::uint16_t port, std::uint16_t v);

  std::uint16_t read_register();
  void write_register(std::uint16_t v);
  void write_voice(Voice& vc, std::uint8_t reg, std::uint16_t v);
  void set_active(std::uint8_t v);
  std::uint32_t dram_address() const { return dram_addr_ & (kAddressSpace - 1); }

  // Frames owed up to time t at the current rate.
  std::int64_t frames_at(ns_t t) const;
  void render_frames(std::size_t n);
  void render_voice(Voice& vc, float* out, std::size_t n);

  Scheduler* sched_ = nullptr;
  AudioBus* audio_ = nullptr;
  AudioStream* stream_ = nullptr;
  std::uint16_t port_;
  std::vector<std::uint8_t> dram_;
  std::array<Voice, kVoices> v_{};
  std::uint8_t voice_sel_ = 0;
  std::uint8_t reg_sel_ = 0;
  std::uint8_t data_low_ = 0;  // the low byte written alone to G+104h
  std::uint32_t dram_addr_ = 0;
  std::uint8_t active_ = 0xC0 | 13;
  std::uint8_t reset_ = 0x03;  // running with the output enabled, as the boot-time set-up left it
  std::uint8_t mix_ = 0x01;  // bit 1 set turns the line output off
  std::array<std::uint8_t, 256> global_{};  // stored global registers by write number

  // Frames are counted from `epoch_`, the last change of the voice count (the rate).
  ns_t epoch_ = 0;
  std::int64_t done_ = 0;  // frames rendered since the epoch
  std::vector<float> out_;
};

}  // namespace vpc
