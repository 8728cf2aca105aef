#include "modshow/player/mixer.h"

#include <algorithm>

#include "modshow/player/player.h"

namespace modshow {

namespace {

constexpr std::uint32_t kFrac = 10;  // 22.10 positions and steps

// The loop of every sample that does not loop.
constexpr std::array<std::uint8_t, kSilenceLen> silencerun{};

// The bytes of a run that can be read: a module-buffer address with the run cut at the end of
// the buffer, `silencerun`, or nothing (an address outside the buffer plays silence).
struct readable {
  const std::uint8_t* data = nullptr;
  std::uint32_t len = 0;
};

readable resolve(Player& p, std::uint32_t addr, std::uint32_t len) {
  if (addr == kSilenceRun) return {silencerun.data(), std::min(len, kSilenceLen)};
  const std::uint8_t* q = p.modaddr(addr);
  if (q == nullptr) return {};
  const auto avail = static_cast<std::uint32_t>(p.modbuf.data() + p.modbuf.size() - q);
  return {q, std::min(len, avail)};
}

// After a wrap the position must lie in the new run. It does unless the loop is empty or
// shorter than one step (the loader rules both out): an empty loop turns into silence, a short
// one is wrapped as often as it takes.
void keepinrun(mixvoice& v) {
  if ((v.pos >> kFrac) < v.runlen) return;
  if (v.runlen == 0) {
    v.sampptr = v.loopptr = kSilenceRun;
    v.runlen = v.looplen = kSilenceLen;
    v.pos &= (1u << kFrac) - 1;
  } else {
    v.pos %= v.runlen << kFrac;
  }
}

}  // namespace

std::uint16_t mixstep(std::uint32_t period) {
  if (period == 0) return 0;
  const std::uint32_t f = 7093790u / period;
  const std::uint32_t h = (f + 1) / 2;
  const std::uint64_t n = static_cast<std::uint64_t>(h) * 10000u;
  std::uint64_t step = n / 210000u;
  if (n % 210000u >= 105000u) ++step;
  // The shortest periods ask for more than 64 bytes a step: the fastest step the voice can take.
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(step, 0xFFFF));
}

void mkvoltab(std::span<std::uint8_t> voltab, std::uint32_t divisor) {
  const int d = static_cast<int>(std::max<std::uint32_t>(divisor, 1));
  for (int v = 0; v < static_cast<int>(kVolRows); ++v) {
    for (int b = 0; b < 256; ++b) {
      const int s = static_cast<std::int8_t>(b);
      int e;
      if (v < 64) {
        const int t = 4 * v * s / d;  // truncated toward zero
        e = t >> 8;                   // its high byte: floor(t / 256)
      } else {
        e = s / d;
      }
      voltab[static_cast<std::size_t>(v * 256 + b)] = static_cast<std::uint8_t>(e);
    }
  }
}

void Mixer::attach(std::span<std::uint8_t> ring, std::span<std::uint8_t> voltab) {
  ring_ = ring.size() >= kRingBytes ? ring.first(kRingBytes) : std::span<std::uint8_t>{};
  voltab_ = voltab.size() >= kVoltabBytes ? voltab.first(kVoltabBytes) : std::span<std::uint8_t>{};
}

void Mixer::mktables(Player& p, std::uint32_t divisor) {
  if (!voltab_.empty()) mkvoltab(voltab_, divisor);
  for (std::uint32_t period = kMinPeriod; period <= kMaxPeriod; ++period)
    p.fctab[period] = mixstep(period);
}

void Mixer::start(std::uint32_t firstwrite, bool stereo_out) {
  std::fill(ring_.begin(), ring_.end(), 0);
  ringwrite = firstwrite % kRingBytes;
  tickleft = 0;
  stereo = stereo_out;
}

void Mixer::setvoices(Player& p) {
  const std::uint32_t n = std::min<std::uint32_t>(p.ps.channels, kMaxChannels);
  for (std::uint32_t k = 0; k < n; ++k) {
    chanrec& c = p.chan[k];
    mixvoice& m = voice[k];
    if (c.trigger != 0) {
      c.trigger = 0;
      m.restart = 1;
      m.sampptr = c.sampstart;
      m.runlen = 2u * c.samplen;
      if (c.loopstart == c.sampstart && c.looplen <= 1) {
        m.loopptr = kSilenceRun;
        m.looplen = kSilenceLen;
      } else {
        m.loopptr = c.loopstart;
        m.looplen = 2u * c.looplen;
      }
    }
    m.volume = c.volume;
    // Periods past the table's ends (vibrato around the lowest notes, a slide beyond them) take
    // the step by the same rule, so they keep their pitch.
    if (c.outperiod != 0)
      m.step = c.outperiod >= kMinPeriod && c.outperiod <= kMaxPeriod ? p.fctab[c.outperiod]
                                                                      : mixstep(c.outperiod);
    m.side = (c.pan & 0x0F) / 8;
  }
  tickleft = ticklen;
}

void Mixer::mixvoiceinto(Player& p, mixvoice& v, std::uint8_t* out, std::uint32_t n,
                         std::uint32_t stride, bool add) {
  if (v.restart != 0) {
    v.restart = 0;
    v.pos = 0;
  }
  const std::uint8_t* row = voltab_.data() + 256u * std::min<std::uint32_t>(v.volume, 64);
  readable r = resolve(p, v.sampptr, v.runlen);
  keepinrun(v);
  for (std::uint32_t i = 0; i < n; ++i, out += stride) {
    const std::uint32_t idx = v.pos >> kFrac;
    const std::uint8_t b = row[idx < r.len ? r.data[idx] : 0];
    *out = add ? static_cast<std::uint8_t>(*out + b) : b;
    v.pos += v.step;
    if ((v.pos >> kFrac) >= v.runlen) {
      v.pos -= v.runlen << kFrac;
      v.sampptr = v.loopptr;
      v.runlen = v.looplen;
      keepinrun(v);
      r = resolve(p, v.sampptr, v.runlen);
    }
  }
}

void Mixer::mixmono(Player& p) {
  std::uint8_t* out = ring_.data() + mixat_;
  const std::uint32_t nv = std::min<std::uint32_t>(p.ps.channels, kMixedVoices);
  if (nv == 0) std::fill_n(out, chunklen, 0);
  for (std::uint32_t k = 0; k < nv; ++k) mixvoiceinto(p, voice[k], out, chunklen, 1, k != 0);
  for (std::uint32_t i = 0; i < chunklen; ++i) out[i] = static_cast<std::uint8_t>(out[i] + 0x80);
}

void Mixer::mixstereo(Player& p) {
  const std::uint32_t start = mixat_ & ~1u;
  const std::uint32_t pairs =
      std::min((mixat_ + chunklen - start + 1) / 2, (kRingBytes - start) / 2);
  std::uint8_t* out = ring_.data() + start;
  bool taken[2] = {false, false};
  const std::uint32_t nv = std::min<std::uint32_t>(p.ps.channels, kMixedVoices);
  for (std::uint32_t k = 0; k < nv; ++k) {
    const std::uint32_t side = voice[k].side != 0 ? 1 : 0;
    mixvoiceinto(p, voice[k], out + side, pairs, 2, taken[side]);  // mixsidestore / mixsideadd
    taken[side] = true;
  }
  // A side without a voice is silent rather than left with an earlier pass's bytes.
  for (std::uint32_t side = 0; side < 2; ++side)
    if (!taken[side])
      for (std::uint32_t i = 0; i < pairs; ++i) out[2 * i + side] = 0;
  for (std::uint32_t i = 0; i < 2 * pairs; ++i) out[i] = static_cast<std::uint8_t>(out[i] + 0x80);
}

void Mixer::mixsegment(Player& p, std::uint32_t at, std::uint32_t n) {
  if (n == 0 || ring_.empty() || voltab_.empty()) return;
  mixat_ = at;
  chunklen = std::min(n, kRingBytes - at);
  if (stereo) {
    mixstereo(p);
  } else {
    mixmono(p);
  }
}

void Mixer::fillsb(Player& p) {
  if (tickleft == 0) return;
  ringwrite %= kRingBytes;
  const std::uint32_t chunk = std::min(tickleft, kFillsbMax);
  tickleft -= chunk;
  // The DMA side reads the ring in 4 KB halves: a chunk is split where it crosses the middle
  // or the end (which continues at position 0).
  const std::uint32_t boundary = ringwrite < kRingHalf ? kRingHalf : kRingBytes;
  if (ringwrite + chunk > boundary) {
    const std::uint32_t first = boundary - ringwrite;
    mixsegment(p, ringwrite, first);
    mixsegment(p, boundary % kRingBytes, chunk - first);
  } else {
    mixsegment(p, ringwrite, chunk);
  }
  ringwrite = (ringwrite + chunk) % kRingBytes;
}

void Mixer::fillblock(Player& p) {
  if (tickleft == 0) return;
  ringwrite %= kRingBytes;
  const std::uint32_t chunk = std::min(tickleft, kBlockBytes - ringwrite % kBlockBytes);
  tickleft -= chunk;
  mixsegment(p, ringwrite, chunk);
  ringwrite = (ringwrite + chunk) % kRingBytes;
}

void Mixer::fillticks(Player& p) {
  std::uint32_t left = kBlockBytes - ringwrite % kBlockBytes;
  for (;;) {
    const std::uint32_t chunk = std::min(tickleft, left);
    fillblock(p);
    left -= chunk;
    if (left == 0) return;
    p.playtick();
    if (tickleft == 0) return;  // no device update gave the tick a length
  }
}

}  // namespace modshow
