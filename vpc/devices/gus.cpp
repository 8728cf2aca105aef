/*
 * Emulates the GF1 wavetable chip behind a base port: register select and data ports, on-card
 * sample memory, and voices selected by a five-bit number, mixed into one stereo stream on the
 * audio bus. Sound is rendered lazily: each write that changes what the voices play (voice
 * registers, sample memory, mix control, reset, active voices) first calls render_to(now), so
 * earlier frames keep the old settings. The frame rate depends on the number of active voices, and
 * voice positions step through memory in 1/512 of a byte, looping, bouncing or stopping at the
 * voice's bounds.
 */
#include "vpc/devices/gus.h"

#include <algorithm>
#include <cmath>

namespace vpc {

namespace {

// Offsets from the card's base port: two ports in the base block and five at base + 100h and up.
constexpr std::uint16_t kMixControl = 0x000;
constexpr std::uint16_t kIrqStatus = 0x006;
constexpr std::uint16_t kVoiceSelect = 0x102;
constexpr std::uint16_t kRegSelect = 0x103;
constexpr std::uint16_t kDataLow = 0x104;
constexpr std::uint16_t kDataHigh = 0x105;
constexpr std::uint16_t kDramData = 0x107;

// Whole-card output level: four full-scale voices at full volume, two on each side, reach
// full scale.
constexpr float kOutputScale = 0.5f / 128.0f;

// Voice registers 01h-05h and 09h-0Bh and the global registers 42h/43h are 16 bits wide; the
// rest take one byte (through G+105h).
bool wide(std::uint8_t reg) {
  // Registers 80h-8Dh read back voice registers 00h-0Dh, so they share their widths: 89h is wide
  // because 09h is.
  if (reg < 0x0E) return (reg >= 0x01 && reg <= 0x05) || (reg >= 0x09 && reg <= 0x0B);
  if (reg >= 0x80 && reg < 0x8E) return wide(static_cast<std::uint8_t>(reg - 0x80));
  return reg == 0x42 || reg == 0x43;
}

// Gain of a 12-bit logarithmic volume (bits 15-4 of the register): 4-bit exponent, 8-bit
// mantissa, one doubling per exponent step, F000h = 1.0.
const std::array<float, 4096>& volume_table() {
  // The index is the volume register shifted right by 4, and index 0 stays 0, silence. Example:
  // F000h gives index F00h, exponent 15, mantissa 0, gain 1.0; 8000h gives exponent 8 and gain
  // 1/128.
  static const std::array<float, 4096> table = [] {
    std::array<float, 4096> t{};
    for (int v = 1; v < 4096; ++v) {
      const int e = v >> 8;
      const int mant = v & 0xFF;
      t[v] = static_cast<float>(std::ldexp(1.0 + mant / 256.0, e - 15));
    }
    return t;
  }();
  return table;
}

// Addresses and positions keep 16 low bits from the low register and 13 high bits, from bits 0-12
// of the high register, above them.
std::uint32_t set_high(std::uint32_t a, std::uint16_t v) {
  return (a & 0xFFFFu) | (static_cast<std::uint32_t>(v & 0x1FFF) << 16);
}
std::uint32_t set_low(std::uint32_t a, std::uint16_t v) { return (a & 0xFFFF0000u) | v; }

}  // namespace

Gf1::Gf1(std::uint16_t port, std::uint32_t dram_kb)
    : port_(port), dram_(static_cast<std::size_t>(std::min<std::uint32_t>(dram_kb, 1024)) * 1024, 0) {}

Gf1::~Gf1() {
  if (audio_) audio_->remove(this);
}

// Frames are counted from attach time; the 16-bit handlers let a word access at the data port
// reach a wide register in one step.
void Gf1::attach(Board& b) {
  sched_ = &b.sched;
  audio_ = &b.audio;
  stream_ = b.audio.add(this, output_rate());
  epoch_ = b.sched.now();
  const PortHandler h =
      port_handler<&Gf1::read8, &Gf1::write8, &Gf1::read16, &Gf1::write16>(this);
  for (std::uint16_t off : {kMixControl, kIrqStatus, kVoiceSelect, kRegSelect, kDataLow, kDataHigh,
                            kDramData})
    b.ports.claim(static_cast<std::uint16_t>(port_ + off), h);
}

// --- ports ---

std::uint8_t Gf1::read8(std::uint16_t port) {
  switch (static_cast<std::uint16_t>(port - port_)) {
    case kIrqStatus: return 0x00;  // nothing pending: the card raises no interrupts
    case kVoiceSelect: return voice_sel_;
    case kRegSelect: return reg_sel_;
    // For an 8-bit register this is the low half of the shifted value, which is 0.
    case kDataLow: return static_cast<std::uint8_t>(read_register());
    case kDataHigh: {
      const std::uint16_t v = read_register();
      return static_cast<std::uint8_t>(v >> 8);
    }
    case kDramData: return dram(dram_address());
    default: return 0xFF;  // the mix control register is write-only
  }
}

void Gf1::write8(std::uint16_t port, std::uint8_t v) {
  switch (static_cast<std::uint16_t>(port - port_)) {
    case kMixControl:
      render_to(sched_->now());
      mix_ = v;
      return;
    case kVoiceSelect: voice_sel_ = v & 0x1F; return;
    case kRegSelect: reg_sel_ = v; return;
    // The low byte is only latched: the register is written when the high byte arrives at G+105h,
    // so a program writes low, then high.
    case kDataLow: data_low_ = v; return;
    case kDataHigh:
      write_register(static_cast<std::uint16_t>(data_low_ | (v << 8)));
      return;
    case kDramData:
      // The voices have played the old byte up to now.
      render_to(sched_->now());
      if (dram_address() < dram_.size()) dram_[dram_address()] = v;
      return;
    default: return;
  }
}

std::uint16_t Gf1::read16(std::uint16_t port) {
  // At the data port a word access reads the whole register; elsewhere it is two byte accesses on
  // port and port + 1.
  if (static_cast<std::uint16_t>(port - port_) == kDataLow) return read_register();
  const std::uint8_t lo = read8(port);
  return static_cast<std::uint16_t>(lo | (read8(static_cast<std::uint16_t>(port + 1)) << 8));
}

void Gf1::write16(std::uint16_t port, std::uint16_t v) {
  if (static_cast<std::uint16_t>(port - port_) == kDataLow) {
    write_register(v);
    return;
  }
  write8(port, static_cast<std::uint8_t>(v));
  write8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(v >> 8));
}

// --- registers ---

// The selected register as the 16-bit data port shows it: 8-bit registers in the high byte.
std::uint16_t Gf1::read_register() {
  const std::uint8_t r = reg_sel_;
  std::uint16_t v = 0;
  if (r >= 0x80 && r < 0x8E) {
    render_to(sched_->now());  // the position and the stopped bit as of now
    v = voice_reg(voice_sel_, r - 0x80);
  } else {
    v = global_reg(r);
  }
  // Example: pan 7 read through 8Ch gives 0700h, so G+105h returns 7.
  return wide(r) ? v : static_cast<std::uint16_t>(v << 8);
}

std::uint16_t Gf1::voice_reg(int voice, int reg) const {
  // Start, end and position are split: the high register returns bits 16 and up, the low register
  // bits 0-15.
  const Voice& vc = v_[static_cast<std::size_t>(voice & 0x1F)];
  switch (reg) {
    case 0x00: return vc.control;
    case 0x01: return vc.freq;
    case 0x02: return static_cast<std::uint16_t>(vc.start >> 16);
    case 0x03: return static_cast<std::uint16_t>(vc.start);
    case 0x04: return static_cast<std::uint16_t>(vc.end >> 16);
    case 0x05: return static_cast<std::uint16_t>(vc.end);
    case 0x06: return vc.ramp_rate;
    case 0x07: return vc.ramp_start;
    case 0x08: return vc.ramp_end;
    case 0x09: return vc.volume;
    case 0x0A: return static_cast<std::uint16_t>(vc.pos >> 16);
    case 0x0B: return static_cast<std::uint16_t>(vc.pos);
    case 0x0C: return vc.pan;
    case 0x0D: return vc.ramp_control;
    default: return 0;
  }
}

std::uint8_t Gf1::global_reg(int reg) const {
  switch (reg) {
    case 0x8E: return active_;
    case 0x8F: return 0xE0;  // no wavetable or volume-ramp interrupt pending
    case 0x4C: return reset_;
    case 0x43: return static_cast<std::uint8_t>(dram_addr_);
    case 0x44: return static_cast<std::uint8_t>(dram_addr_ >> 16);
    default: return global_[static_cast<std::size_t>(reg & 0xFF)];
  }
}

void Gf1::write_register(std::uint16_t v) {
  const std::uint8_t r = reg_sel_;
  // An 8-bit register takes the high byte (G+105h, or the high half of a word at G+104h).
  const std::uint16_t val = wide(r) ? v : static_cast<std::uint16_t>(v >> 8);
  // Rendering first means frames before now keep the voice's old settings.
  if (r < 0x0E) {
    render_to(sched_->now());
    write_voice(v_[voice_sel_], r, val);
    return;
  }
  switch (r) {
    case 0x0E: set_active(static_cast<std::uint8_t>(val)); return;
    case 0x43: dram_addr_ = (dram_addr_ & 0xFF0000u) | val; return;
    case 0x44: dram_addr_ = (dram_addr_ & 0xFFFFu) | (static_cast<std::uint32_t>(val & 0xFF) << 16); return;
    case 0x4C:
      render_to(sched_->now());
      reset_ = static_cast<std::uint8_t>(val & 0x07);
      return;
    default:
      if (r < 0x80) global_[r] = static_cast<std::uint8_t>(val);
      return;
  }
}

void Gf1::write_voice(Voice& vc, std::uint8_t reg, std::uint16_t v) {
  const std::uint8_t b = static_cast<std::uint8_t>(v);
  switch (reg) {
    case 0x00:
      // Bit 7 is dropped, and render_frames skips a voice while bit 0 or bit 1 is set.
      vc.control = b & 0x7F;
      if (b & 0x02) vc.control |= 0x01;  // a stop request stops the voice at once
      return;
    case 0x01: vc.freq = v; return;
    case 0x02: vc.start = set_high(vc.start, v); return;
    case 0x03: vc.start = set_low(vc.start, v); return;
    case 0x04: vc.end = set_high(vc.end, v); return;
    case 0x05: vc.end = set_low(vc.end, v); return;
    case 0x06: vc.ramp_rate = b; return;
    case 0x07: vc.ramp_start = b; return;
    case 0x08: vc.ramp_end = b; return;
    case 0x09: vc.volume = v; return;
    case 0x0A: vc.pos = set_high(vc.pos, v); return;
    case 0x0B: vc.pos = set_low(vc.pos, v); return;
    case 0x0C: vc.pan = b & 0x0F; return;
    case 0x0D: vc.ramp_control = b; return;
    default: return;
  }
}

void Gf1::set_active(std::uint8_t v) {
  // Rendering must precede the change of active_, since frames_at divides by the active voice
  // count; the frame count then restarts from now at the new rate.
  render_to(sched_->now());
  active_ = v;
  epoch_ = sched_->now();
  done_ = 0;
  stream_->set_rate(output_rate());
}

// --- sound ---

std::int64_t Gf1::frames_at(ns_t t) const {
  if (t <= epoch_) return 0;
  // The 128-bit product keeps a long interval times the voice clock from overflowing; the result
  // counts the frames due since epoch_.
  return static_cast<std::int64_t>(static_cast<__int128>(t - epoch_) * kVoiceClock /
                                   (static_cast<__int128>(active_voices()) * kNsPerSecond));
}

void Gf1::render_to(ns_t t) {
  const std::int64_t due = frames_at(t);
  if (due <= done_) return;
  // In pieces, so that a long silence does not need a buffer of its length.
  while (done_ < due) {
    // Example: 10000 frames due render as 4096, 4096 and 1808.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(due - done_, 4096));
    render_frames(n);
    done_ += static_cast<std::int64_t>(n);
  }
}

void Gf1::render_frames(std::size_t n) {
  out_.assign(n * 2, 0.0f);
  const bool running = reset_ & 0x01;
  if (running) {
    for (int k = 0; k < active_voices(); ++k) {
      Voice& vc = v_[static_cast<std::size_t>(k)];
      if (!(vc.control & 0x03)) render_voice(vc, out_.data(), n);
    }
  }
  const bool audible = running && (reset_ & 0x02) && !(mix_ & 0x02);
  // Frames are pushed even when muted, so the stream keeps pace with virtual time.
  if (!audible) std::fill(out_.begin(), out_.end(), 0.0f);
  stream_->push(out_.data(), n);
}

void Gf1::render_voice(Voice& vc, float* out, std::size_t n) {
  const float gain = volume_table()[vc.volume >> 4] * kOutputScale;
  // Pan 0-15 splits the gain: pan 7 gives 8/15 left and 7/15 right.
  const float left = gain * static_cast<float>(15 - vc.pan) / 15.0f;
  const float right = gain * static_cast<float>(vc.pan) / 15.0f;
  // The position has 9 fractional bits: freq 1024 gives step 512, one byte per frame.
  const std::uint32_t step = vc.freq >> 1;  // in 1/512 of a byte
  const std::uint8_t* d = dram_.data();
  const std::uint32_t size = static_cast<std::uint32_t>(dram_.size());
  auto byte = [d, size](std::uint32_t a) {
    a &= kAddressSpace - 1;
    return a < size ? static_cast<float>(static_cast<std::int8_t>(d[a])) : 0.0f;
  };
  auto mix = [&](std::size_t i) {
    // Example: pos 1280h is byte 9 plus 128/512, so the sample lies a quarter of the way from byte
    // 9 to byte 10.
    const std::uint32_t a = vc.pos >> 9;
    const float s0 = byte(a);
    const float s = s0 + (byte(a + 1) - s0) * static_cast<float>(vc.pos & 511) * (1.0f / 512.0f);
    out[2 * i] += s * left;
    out[2 * i + 1] += s * right;
  };
  for (std::size_t i = 0; i < n; ++i) {
    // The frames before the voice can reach its end (forwards) or its start (backwards): mixed
    // without the checks.
    std::size_t run = n - i;
    if (step != 0) {
      if (!(vc.control & 0x40)) {
        // After run frames the position is still below end, so only the last frame of a pass needs
        // the checked step. Example: pos 0, end 800h, step 200h give run 3; the checked frame then
        // mixes at 600h and reaches 800h.
        run = vc.pos < vc.end ? std::min<std::size_t>(run, (vc.end - 1 - vc.pos) / step) : 0;
      } else {
        // Backwards the run ends at or above start: pos 800h, start 0, step 200h give run 4,
        // ending at 0, where the checked frame turns or stops.
        run = vc.pos >= vc.start + step ? std::min<std::size_t>(run, (vc.pos - vc.start - step) / step + 1) : 0;
      }
    } else if (!(vc.control & 0x40) ? vc.pos >= vc.end : vc.pos < vc.start) {
      run = 0;  // standing still past a boundary: the checks below handle every frame
    }
    if (!(vc.control & 0x40)) {
      for (const std::size_t stop = i + run; i < stop; ++i, vc.pos += step) mix(i);
    } else {
      for (const std::size_t stop = i + run; i < stop; ++i, vc.pos -= step) mix(i);
    }
    if (i == n) return;
    mix(i);
    if (!(vc.control & 0x40)) {  // forwards
      vc.pos += step;
      if (vc.pos >= vc.end) {
        // Overshoot past end carries over: with start 0 and end 800h, pos A00h wraps to 200h or,
        // bidirectional, reflects to 600h and turns backwards.
        const std::uint32_t over = vc.pos - vc.end;
        if (vc.control & 0x08) {
          const std::uint32_t len = vc.end > vc.start ? vc.end - vc.start : 0;
          if (vc.control & 0x10) {  // bidirectional: turn at the end
            vc.pos = vc.end - std::min(over, len);
            vc.control |= 0x40;
          } else {
            vc.pos = vc.start + (len ? over % len : 0);
          }
        } else {
          // A one-shot voice parks at end with its stop bit set; the rest of the block stays
          // silent.
          vc.pos = vc.end;
          vc.control |= 0x01;
          return;
        }
      }
    } else {  // backwards, from the end toward the loop start
      if (vc.pos < vc.start + step) {
        // under is how far this step would go below start; it carries into the loop the same way
        // as the forward overshoot.
        const std::uint32_t under = vc.start + step - vc.pos;
        if (vc.control & 0x08) {
          const std::uint32_t len = vc.end > vc.start ? vc.end - vc.start : 0;
          if (vc.control & 0x10) {
            vc.pos = vc.start + std::min(under, len);
            vc.control &= static_cast<std::uint8_t>(~0x40);
          } else {
            vc.pos = vc.end - (len ? under % len : 0);
          }
        } else {
          vc.pos = vc.start;
          vc.control |= 0x01;
          return;
        }
      } else {
        vc.pos -= step;
      }
    }
  }
}

}  // namespace vpc
